// Evaluation routines on numbers and record facts: arithmetic (division by zero gives 0), date
// arithmetic (an empty date gives 0), VAL, RECNO, RECCOUNT, PAGENO, DELETED and DEL.
#include <cmath>

#include "engine/expr4/expr4funcs.h"
#include "engine/data4/field4.h"

namespace {

struct Pair {
  double a, b;
};

Pair popPair(E4REGS& r) {
  char** p = e4pop(r, 2);
  return {e4getDouble(p[0]), e4getDouble(p[1])};
}

}  // namespace

void e4add(E4REGS& r, const E4INFO& e) {
  const Pair p = popPair(r);
  e4resultDouble(r, e, p.a + p.b);
}

// Date plus days, or days plus date.
void e4addDate(E4REGS& r, const E4INFO& e) {
  const Pair p = popPair(r);
  const double date = e.opType[0] == 'd' ? p.a : p.b;
  e4resultDouble(r, e, date == 0 ? 0.0 : p.a + p.b);
}

void e4sub(E4REGS& r, const E4INFO& e) {
  const Pair p = popPair(r);
  e4resultDouble(r, e, p.a - p.b);
}

// Date minus date: the number of days between them.
void e4subDate(E4REGS& r, const E4INFO& e) {
  const Pair p = popPair(r);
  e4resultDouble(r, e, p.a == 0 || p.b == 0 ? 0.0 : p.a - p.b);
}

// Date minus days.
void e4subDays(E4REGS& r, const E4INFO& e) {
  const Pair p = popPair(r);
  e4resultDouble(r, e, p.a == 0 ? 0.0 : p.a - p.b);
}

void e4power(E4REGS& r, const E4INFO& e) {
  const Pair p = popPair(r);
  e4resultDouble(r, e, std::pow(p.a, p.b));
}

void e4multiply(E4REGS& r, const E4INFO& e) {
  const Pair p = popPair(r);
  e4resultDouble(r, e, p.a * p.b);
}

void e4divide(E4REGS& r, const E4INFO& e) {
  const Pair p = popPair(r);
  e4resultDouble(r, e, p.b == 0 ? 0.0 : p.a / p.b);
}

void e4val(E4REGS& r, const E4INFO& e) {
  const char* text = *e4pop(r, 1);
  e4resultDouble(r, e, c4atod(text, e.opLen[0]));
}

void e4recCount(E4REGS& r, const E4INFO& e) {
  const long count = d4recCount(r.expr->data);
  if (count < 0 && r.error == 0) r.error = static_cast<int>(count);
  e4resultDouble(r, e, count < 0 ? 0.0 : static_cast<double>(count));
}

void e4recNo(E4REGS& r, const E4INFO& e) { e4resultDouble(r, e, static_cast<double>(d4recNo(r.expr->data))); }

// Reports have no pages here.
void e4pageNo(E4REGS& r, const E4INFO& e) { e4resultDouble(r, e, 0.0); }

void e4deleted(E4REGS& r, const E4INFO& e) { e4resultLogical(r, e, r.expr->data->record[0] == '*'); }

void e4del(E4REGS& r, const E4INFO& e) {
  char* out = e4out(r, e);
  *out = r.expr->data->record[0];
  e4push(r, out);
}
