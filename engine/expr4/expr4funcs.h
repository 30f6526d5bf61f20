// The evaluation registers and every evaluation routine of the function table, with the small
// helpers the routines share for reading operands and writing results in the evaluation buffer.
// Routines run only inside expr4vary, under the process-wide evaluation lock.
#pragma once

#include "engine/internal.h"

#include <cstdint>
#include <cstring>

#include "engine/data4/data4bytes.h"
#include "engine/expr4/expr4.h"

// The evaluation registers: one set for the whole process (engine/expr4/expr4eval.cpp).
struct E4REGS {
  char* base;                         // evaluation buffer of the expression being run
  char* stack[kExpr4MaxPending + 1];  // pointers to pending results
  int top;                            // pending results on the stack
  const E4INFO* info;                 // entry being executed
  EXPR4* expr;                        // expression being evaluated
  int error;                          // first failure of a routine (negative), else 0
};

// Operand access. e4pop removes n results and returns a pointer to the first of them.
inline char** e4pop(E4REGS& r, int n) {
  r.top -= n;
  return &r.stack[r.top];
}
inline void e4push(E4REGS& r, char* p) { r.stack[r.top++] = p; }
inline char* e4out(E4REGS& r, const E4INFO& e) { return r.base + e.pos; }
inline double e4getDouble(const char* p) { return x4getDouble(p); }
inline void e4putDouble(char* p, double v) { x4putDouble(p, v); }
inline int32_t e4getInt(const char* p) { return static_cast<int32_t>(x4get32le(p)); }
inline void e4putInt(char* p, int32_t v) { x4put32le(p, static_cast<uint32_t>(v)); }
inline int64_t e4getInt64(const char* p) { return x4get64le(p); }
// Pops one operand of n bytes and makes sure it stands at the entry's result position.
inline char* e4inPlace(E4REGS& r, const E4INFO& e, int n) {
  char* src = *e4pop(r, 1);
  char* out = e4out(r, e);
  if (src != out && n > 0) std::memmove(out, src, static_cast<size_t>(n));
  return out;
}
// Writes a double result and pushes it.
inline void e4resultDouble(E4REGS& r, const E4INFO& e, double v) {
  char* out = e4out(r, e);
  e4putDouble(out, v);
  e4push(r, out);
}
inline void e4resultLogical(E4REGS& r, const E4INFO& e, bool v) {
  char* out = e4out(r, e);
  e4putInt(out, v ? 1 : 0);
  e4push(r, out);
}
// A double as a 32-bit integer, truncated toward zero and clamped (NaN gives 0).
int32_t e4toInt32(double v);
int64_t e4toInt64(double v);

// Field references and constants (engine/expr4/expr4funcs_field.cpp).
void e4fieldPtr(E4REGS&, const E4INFO&);
void e4fieldCopy(E4REGS&, const E4INFO&);
void e4fieldLogical(E4REGS&, const E4INFO&);
void e4fieldDateDouble(E4REGS&, const E4INFO&);
void e4fieldNumDouble(E4REGS&, const E4INFO&);
void e4fieldShortSigned(E4REGS&, const E4INFO&);
void e4fieldShortUnsigned(E4REGS&, const E4INFO&);
void e4fieldIntDouble(E4REGS&, const E4INFO&);
void e4fieldCurrencyDouble(E4REGS&, const E4INFO&);
void e4fieldMemo(E4REGS&, const E4INFO&);
void e4constant(E4REGS&, const E4INFO&);

// Logical operators, comparisons and IIF (engine/expr4/expr4funcs_logic.cpp).
void e4true(E4REGS&, const E4INFO&);
void e4false(E4REGS&, const E4INFO&);
void e4not(E4REGS&, const E4INFO&);
void e4or(E4REGS&, const E4INFO&);
void e4and(E4REGS&, const E4INFO&);
enum E4CMP { E4CMP_EQ, E4CMP_NE, E4CMP_GE, E4CMP_LE, E4CMP_GT, E4CMP_LT };
enum E4KIND { E4KIND_STR, E4KIND_NUM, E4KIND_LOG, E4KIND_CUR, E4KIND_TIME };
template <int Op, int Kind>
void e4compare(E4REGS&, const E4INFO&);
void e4contain(E4REGS&, const E4INFO&);
void e4iif(E4REGS&, const E4INFO&);

// Arithmetic on numbers and dates (engine/expr4/expr4funcs_num.cpp).
void e4add(E4REGS&, const E4INFO&);
void e4addDate(E4REGS&, const E4INFO&);
void e4sub(E4REGS&, const E4INFO&);
void e4subDate(E4REGS&, const E4INFO&);
void e4subDays(E4REGS&, const E4INFO&);
void e4power(E4REGS&, const E4INFO&);
void e4multiply(E4REGS&, const E4INFO&);
void e4divide(E4REGS&, const E4INFO&);
void e4val(E4REGS&, const E4INFO&);
void e4recCount(E4REGS&, const E4INFO&);
void e4recNo(E4REGS&, const E4INFO&);
void e4pageNo(E4REGS&, const E4INFO&);
void e4deleted(E4REGS&, const E4INFO&);
void e4del(E4REGS&, const E4INFO&);

// Strings (engine/expr4/expr4funcs_str.cpp).
void e4concat(E4REGS&, const E4INFO&);
void e4concatTrim(E4REGS&, const E4INFO&);
void e4chr(E4REGS&, const E4INFO&);
void e4str(E4REGS&, const E4INFO&);
void e4strWide(E4REGS&, const E4INFO&);
void e4strZero(E4REGS&, const E4INFO&);
void e4substr(E4REGS&, const E4INFO&);
void e4upper(E4REGS&, const E4INFO&);
void e4trim(E4REGS&, const E4INFO&);
void e4ltrim(E4REGS&, const E4INFO&);
void e4alltrim(E4REGS&, const E4INFO&);
void e4padl(E4REGS&, const E4INFO&);
void e4padr(E4REGS&, const E4INFO&);
void e4l2bin(E4REGS&, const E4INFO&);
void e4descend(E4REGS&, const E4INFO&);
void e4ascend(E4REGS&, const E4INFO&);

// Dates and times (engine/expr4/expr4funcs_date.cpp).
void e4dtosText(E4REGS&, const E4INFO&);
void e4dtosDouble(E4REGS&, const E4INFO&);
void e4dtocText(E4REGS&, const E4INFO&);
void e4dtocDouble(E4REGS&, const E4INFO&);
void e4time(E4REGS&, const E4INFO&);
void e4dateTime(E4REGS&, const E4INFO&);
void e4stod(E4REGS&, const E4INFO&);
void e4ctod(E4REGS&, const E4INFO&);
void e4date(E4REGS&, const E4INFO&);
enum E4DATEPART { E4PART_DAY, E4PART_MONTH, E4PART_YEAR };
template <int Part>
void e4datePartText(E4REGS&, const E4INFO&);
template <int Part>
void e4datePartDouble(E4REGS&, const E4INFO&);
