// Evaluation routines of the logical operators, the comparisons of every operand kind (strings by
// their compare length, numbers and dates, logicals, currency, datetimes), "$" and IIF.
#include <algorithm>

#include "engine/expr4/expr4funcs.h"

namespace {

// Orders two datetime values: Julian day first, then the milliseconds of the day.
int compareTime(const char* a, const char* b) {
  // A datetime is two little-endian 32-bit integers, the Julian day at offset 0 and the
  // milliseconds of the day at offset 4; the day decides first, so day 100 at 23:00 orders before
  // day 101 at 00:00.
  const int32_t dayA = e4getInt(a), dayB = e4getInt(b);
  if (dayA != dayB) return dayA < dayB ? -1 : 1;
  const int32_t msA = e4getInt(a + 4), msB = e4getInt(b + 4);
  return msA == msB ? 0 : (msA < msB ? -1 : 1);
}

// Applies a comparison operator to any ordered type; any operator value past the first five is
// taken as less-than.
template <typename T>
bool byOp(int op, T a, T b) {
  switch (op) {
    case E4CMP_EQ: return a == b;
    case E4CMP_NE: return a != b;
    case E4CMP_GE: return a >= b;
    case E4CMP_LE: return a <= b;
    case E4CMP_GT: return a > b;
    default: return a < b;
  }
}

// Strings compare their common length as unsigned bytes; ">" and "<" then look at which is longer.
bool compareStrings(int op, const char* a, int lenA, const char* b, int lenB) {
  // Only the common length is compared, so "AB" against "ABC" gives m == 0: equal and less both
  // hold, while greater-or-equal does not.
  const int m = std::memcmp(a, b, static_cast<size_t>(std::min(lenA, lenB)));
  const bool equal = m == 0;
  const bool greater = m > 0 || (m == 0 && lenA > lenB);
  const bool less = m < 0 || (m == 0 && lenA < lenB);
  switch (op) {
    case E4CMP_EQ: return equal;
    case E4CMP_NE: return !equal;
    case E4CMP_GE: return !less;
    case E4CMP_LE: return !greater;
    case E4CMP_GT: return greater;
    default: return less;
  }
}

}  // namespace

void e4true(E4REGS& r, const E4INFO& e) { e4resultLogical(r, e, true); }

void e4false(E4REGS& r, const E4INFO& e) { e4resultLogical(r, e, false); }

// Any nonzero integer reads as true.
void e4not(E4REGS& r, const E4INFO& e) { e4resultLogical(r, e, e4getInt(*e4pop(r, 1)) == 0); }

void e4or(E4REGS& r, const E4INFO& e) {
  // Operands are already evaluated and all sit on the stack, so every one is popped even when the
  // result is settled early.
  char** a = e4pop(r, e.numParms);
  bool v = false;
  for (int k = 0; k < e.numParms; ++k) v = v || e4getInt(a[k]) != 0;
  e4resultLogical(r, e, v);
}

void e4and(E4REGS& r, const E4INFO& e) {
  char** a = e4pop(r, e.numParms);
  bool v = true;
  for (int k = 0; k < e.numParms; ++k) v = v && e4getInt(a[k]) != 0;
  e4resultLogical(r, e, v);
}

template <int Op, int Kind>
void e4compare(E4REGS& r, const E4INFO& e) {
  char** a = e4pop(r, 2);
  bool v;
  // The operand kind is fixed per instantiation, so each routine in the function table holds one
  // branch only.
  if constexpr (Kind == E4KIND_STR) {
    v = compareStrings(Op, a[0], e.opLen[0], a[1], e.opLen[1]);
  } else if constexpr (Kind == E4KIND_NUM) {
    v = byOp(Op, e4getDouble(a[0]), e4getDouble(a[1]));
  } else if constexpr (Kind == E4KIND_LOG) {
    v = byOp(Op, e4getInt(a[0]) != 0, e4getInt(a[1]) != 0);
  } else if constexpr (Kind == E4KIND_CUR) {
    v = byOp(Op, e4getInt64(a[0]), e4getInt64(a[1]));
  } else {
    // Datetimes reduce to the sign from compareTime tested against 0; greater-or-equal, for
    // example, becomes sign >= 0.
    v = byOp(Op, compareTime(a[0], a[1]), 0);
  }
  e4resultLogical(r, e, v);
}

// Explicit instantiation of all five kinds for each of the six operators gives the 30 definitions
// the header's template declaration needs at link time.
#define E4_COMPARE_KINDS(OP)                  \
  template void e4compare<OP, E4KIND_STR>(E4REGS&, const E4INFO&); \
  template void e4compare<OP, E4KIND_NUM>(E4REGS&, const E4INFO&); \
  template void e4compare<OP, E4KIND_LOG>(E4REGS&, const E4INFO&); \
  template void e4compare<OP, E4KIND_CUR>(E4REGS&, const E4INFO&); \
  template void e4compare<OP, E4KIND_TIME>(E4REGS&, const E4INFO&);
E4_COMPARE_KINDS(E4CMP_EQ)
E4_COMPARE_KINDS(E4CMP_NE)
E4_COMPARE_KINDS(E4CMP_GE)
E4_COMPARE_KINDS(E4CMP_LE)
E4_COMPARE_KINDS(E4CMP_GT)
E4_COMPARE_KINDS(E4CMP_LT)
#undef E4_COMPARE_KINDS

void e4contain(E4REGS& r, const E4INFO& e) {
  char** a = e4pop(r, 2);
  const int lenA = e.opLen[0], lenB = e.opLen[1];
  bool found = false;
  // Searches for the first operand inside the second: "B" $ "ABC" matches at offset 1, and an
  // empty first operand matches at offset 0.
  for (int i = 0; i + lenA <= lenB && !found; ++i) found = std::memcmp(a[1] + i, a[0], static_cast<size_t>(lenA)) == 0;
  e4resultLogical(r, e, found);
}

// Copies the chosen value; a character result is padded with blanks to the longer of the two.
void e4iif(E4REGS& r, const E4INFO& e) {
  char** a = e4pop(r, 3);
  const bool first = e4getInt(a[0]) != 0;
  const char* src = first ? a[1] : a[2];
  const int srcLen = first ? e.opLen[1] : e.opLen[2];
  char* out = e4out(r, e);
  const int n = std::min(srcLen, e.len);
  // memmove, since the chosen value may already overlap the result position.
  std::memmove(out, src, static_cast<size_t>(n));
  if (n < e.len) std::memset(out + n, ' ', static_cast<size_t>(e.len - n));
  e4push(r, out);
}
