// The process-wide Env pointer (the POSIX Env unless a test installed another) and the OLE
// automation date of a local time.
#include "platform/env.h"

#include <atomic>

#ifdef _WIN32
#include "platform/win32_env.h"
#else
#include "platform/posix_env.h"
#endif

namespace veld::platform {

namespace {

std::atomic<Env*>& currentEnv() {
  static std::atomic<Env*> env{Env::posix()};
  return env;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

Env* Env::posix() {
  // Never destroyed: files may close during static teardown.
#ifdef _WIN32
  static Win32Env* env = new Win32Env;
#else
  static PosixEnv* env = new PosixEnv;
#endif
  return env;
}

Env* Env::current() { return currentEnv().load(std::memory_order_acquire); }

Env* Env::install(Env* env) {
  return currentEnv().exchange(env ? env : posix(), std::memory_order_acq_rel);
}

double Env::oleNow() { return oleDate(localTime()); }

double oleDate(const LocalTime& t) {
  const int64_t kOleEpoch = daysFromCivil(1899, 12, 30);
  unsigned month = t.month < 1 ? 1 : t.month > 12 ? 12 : static_cast<unsigned>(t.month);
  unsigned day = t.day < 1 ? 1 : t.day > 31 ? 31 : static_cast<unsigned>(t.day);
  int64_t days = daysFromCivil(t.year, month, day) - kOleEpoch;
  double fraction = (t.hour * 3600000.0 + t.minute * 60000.0 + t.second * 1000.0 + t.millisecond) / 86400000.0;
  // Before the epoch the day counts down while the time of day still counts up: -1.25 is
  // 29 December 1899, 06:00.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

}  // namespace veld::platform
