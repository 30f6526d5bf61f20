// The stack machine: the process-wide evaluation registers and the lock that serialises their use,
// expr4vary and expr4true built on it, and expr4context, which rebinds field references to another
// handle of the same data file.
#include <cmath>
#include <cstdint>

#include "engine/code4/error4loc.h"
#include "engine/expr4/expr4funcs.h"
#include "engine/data4/field4.h"
#include "platform/thread.h"

namespace {

E4REGS registers;

veld::platform::CriticalSection& evaluationLock() {
  static veld::platform::CriticalSection lock;
  return lock;
}

}  // namespace

int32_t e4toInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int64_t e4toInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(v);
}

int expr4vary(EXPR4* expr, char** result) {
  if (expr == nullptr || result == nullptr)
    return error4(expr != nullptr ? expr->c4 : nullptr, E4_PARM_NULL, L4_EXPR4VARY);
  if (expr->c4->errorCode < 0) return -1;
  veld::platform::CriticalSection& lock = evaluationLock();
  lock.enter();
  E4REGS& r = registers;
  r.base = expr->buf;
  r.top = 0;
  r.expr = expr;
  r.error = 0;
  const E4INFO* end = expr->info + expr->infoN;
  for (const E4INFO* e = expr->info; e != end; ++e) {
    r.info = e;
    e->routine(r, *e);
  }
  char* value = r.stack[0];
  const int error = r.error;
  r.base = nullptr;
  r.expr = nullptr;
  r.info = nullptr;
  r.top = 0;
  lock.leave();
  if (error < 0) return error;
  *result = value;
  return expr->len;
}

int expr4true(EXPR4* expr) {
  if (expr == nullptr) return error4(nullptr, E4_PARM_NULL, L4_EXPR4TRUE);
  if (expr->type != 'L')
    return error4describe(expr->c4, E4_RESULT, L4_EXPR4TRUE, "expecting logical result", expr->source, nullptr);
  // ".NOT. DELETED()", the filter of every tag of the catalog, is the record's deletion flag: read
  // without taking the evaluation registers.
  if (expr->infoN == 2 && expr->info[0].routine == e4deleted && expr->info[1].routine == e4not && expr->data)
    return expr->data->record[0] != '*' ? 1 : 0;
  char* value = nullptr;
  const int rc = expr4vary(expr, &value);
  if (rc < 0) return rc;
  return e4getInt(value) != 0 ? 1 : 0;
}

int expr4context(EXPR4* expr, DATA4* data) {
  if (expr == nullptr || data == nullptr)
    return error4(expr != nullptr ? expr->c4 : nullptr, E4_PARM_NULL, L4_EXPR4CONTEXT);
  if (data->dataFile != expr->dataFile) return error4(expr->c4, E4_PARM, L4_EXPR4CONTEXT);
  for (int i = 0; i < expr->infoN; ++i) {
    E4INFO& e = expr->info[i];
    if (e.field == nullptr || !e.ownFile) continue;  // the old handle may be closed: not read
    e.field = &data->fields[e.fieldNumber];
    e.data = data;
  }
  expr->data = data;
  return 0;
}
