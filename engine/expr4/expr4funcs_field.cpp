// Evaluation routines of field references and constants: pointers straight into the record buffer
// or the constant pool, and the conversions of field bytes into the evaluation buffer (logical to
// integer, date text and numbers to doubles, 16-bit integers widened, memo contents).
#include <algorithm>

#include "engine/expr4/expr4funcs.h"
#include "engine/data4/field4.h"
#include "engine/memo4/memo4.h"

namespace {

const char* fieldBytes(const E4INFO& e) { return e.data->record + e.fieldOffset; }

}  // namespace

void e4fieldPtr(E4REGS& r, const E4INFO& e) { e4push(r, e.data->record + e.fieldOffset); }

void e4fieldCopy(E4REGS& r, const E4INFO& e) {
  char* out = e4out(r, e);
  std::memcpy(out, fieldBytes(e), static_cast<size_t>(e.len));
  e4push(r, out);
}

void e4fieldLogical(E4REGS& r, const E4INFO& e) {
  const char c = *fieldBytes(e);
  e4resultLogical(r, e, c == 'T' || c == 't' || c == 'Y' || c == 'y');
}

void e4fieldDateDouble(E4REGS& r, const E4INFO& e) {
  const long day = date4long(fieldBytes(e));
  e4resultDouble(r, e, day > 0 ? static_cast<double>(day) : 0.0);
}

void e4fieldNumDouble(E4REGS& r, const E4INFO& e) {
  e4resultDouble(r, e, c4atod(fieldBytes(e), static_cast<int>(e.field->len)));
}

// 16-bit integers are widened to the 4 bytes their result type holds.
template <typename Short>
void widenShort(E4REGS& r, const E4INFO& e) {
  Short v;
  std::memcpy(&v, fieldBytes(e), sizeof v);
  char* out = e4out(r, e);
  e4putInt(out, v);
  e4push(r, out);
}

void e4fieldShortSigned(E4REGS& r, const E4INFO& e) { widenShort<int16_t>(r, e); }

void e4fieldShortUnsigned(E4REGS& r, const E4INFO& e) { widenShort<uint16_t>(r, e); }

void e4fieldIntDouble(E4REGS& r, const E4INFO& e) { e4resultDouble(r, e, e4getInt(fieldBytes(e))); }

void e4fieldCurrencyDouble(E4REGS& r, const E4INFO& e) {
  e4resultDouble(r, e, static_cast<double>(e4getInt64(fieldBytes(e))) / 10000.0);
}

// The memo's first bytes, blank padded to the fixed length memos have in expressions.
void e4fieldMemo(E4REGS& r, const E4INFO& e) {
  char* out = e4out(r, e);
  size_t n = 0;
  const int rc = f4memoRead(e.field);
  if (rc < 0) {
    if (r.error == 0) r.error = rc;
  } else {
    const char* contents = f4memoPtr(e.field);
    n = contents != nullptr ? std::min<size_t>(f4memoLen(e.field), static_cast<size_t>(e.len)) : 0;
    if (n > 0) std::memcpy(out, contents, n);
  }
  std::memset(out + n, ' ', static_cast<size_t>(e.len) - n);
  e4push(r, out);
}

void e4constant(E4REGS& r, const E4INFO& e) { e4push(r, const_cast<char*>(r.expr->constants) + e.constPos); }
