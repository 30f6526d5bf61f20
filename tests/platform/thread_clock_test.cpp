// Threads, events and the clock: a thread with a tiny requested stack, manual-reset events, the
// tick count's unsigned differences, local time and OLE automation dates.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/env.h"
#include "platform/thread.h"

namespace veld::platform::test {
namespace {

struct Job {
  Event started;
  Event go;
  std::atomic<int> sum{0};
};

void busyEntry(void* p) {
  auto* job = static_cast<Job*>(p);
  job->started.set();
  job->go.wait();
  // More stack than the 5000 bytes asked for: the thread must still have room.
  volatile char scratch[64 * 1024];
  std::memset(const_cast<char*>(scratch), 1, sizeof scratch);
  job->sum += scratch[100] + scratch[60000];
}

TEST(ThreadTest, SmallStackRequestStillRunsRealWork) {
  Job job;
  Thread t;
  ASSERT_TRUE(t.start(busyEntry, &job, 5000));
  EXPECT_TRUE(t.running());
  EXPECT_FALSE(t.start(busyEntry, &job, 5000));  // one thread per object
  ASSERT_TRUE(job.started.wait(10000));
  job.go.set();
  t.join();
  EXPECT_FALSE(t.running());
  EXPECT_EQ(job.sum.load(), 2);
  t.join();  // joining twice is harmless
}

void waitEntry(void* p) {
  auto* job = static_cast<Job*>(p);
  if (job->go.wait()) job->sum++;
}

TEST(ThreadTest, ManualResetEventReleasesEveryWaiterAndStaysSet) {
  Job job;
  Thread a, b;
  ASSERT_TRUE(a.start(waitEntry, &job, 0));
  ASSERT_TRUE(b.start(waitEntry, &job, 0));
  EXPECT_FALSE(job.go.isSet());
  EXPECT_FALSE(job.go.wait(0));
  job.go.set();
  a.join();
  b.join();
  EXPECT_EQ(job.sum.load(), 2);
  EXPECT_TRUE(job.go.isSet());
  EXPECT_TRUE(job.go.wait(0));
  job.go.reset();
  EXPECT_FALSE(job.go.wait(1));
}

TEST(ThreadTest, InterlockedCountersAndCriticalSectionRecursion) {
  std::atomic<long> v{0};
  EXPECT_EQ(interlockedIncrement(v), 1);
  EXPECT_EQ(interlockedDecrement(v), 0);
  CriticalSection cs;
  cs.enter();
  EXPECT_TRUE(cs.tryEnter());  // the owner may enter again
  cs.leave();
  cs.leave();
  yieldProcessor();
}

TEST(ClockTest, TickDifferencesAreUnsignedAndAdvance) {
  Env* env = Env::posix();
  uint32_t before = env->tickCount();
  env->sleepMs(20);
  uint32_t elapsed = env->tickCount() - before;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 60u * 1000u);
  // Across the 32-bit wrap the same subtraction still gives the elapsed time.
  uint32_t lastReport = 0xFFFFFFF0u, now = 0x00000011u;
  EXPECT_EQ(now - lastReport, 33u);
}

TEST(ClockTest, OleDates) {
  struct Case {
    LocalTime t;
    double ole;
  };
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0, 6}, 0.0},
      {{1900, 1, 1, 0, 0, 0, 0, 1}, 2.0},
      {{2000, 1, 1, 12, 0, 0, 0, 6}, 36526.5},
      {{1899, 12, 29, 6, 0, 0, 0, 5}, -1.25},  // before the epoch the fraction counts up from the day
      {{2024, 2, 29, 18, 0, 0, 0, 4}, 45351.75},
      {{2000, 1, 1, 0, 0, 0, 500, 6}, 36526.0 + 0.5 / 86400.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(oleDate(c.t), c.ole, 1e-9) << c.t.year << "-" << c.t.month << "-" << c.t.day;
  }
}

TEST(ClockTest, LocalTimeIsPlausibleAndMatchesOleNow) {
  Env* env = Env::posix();
  LocalTime t = env->localTime();
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59);
  EXPECT_TRUE(t.millisecond >= 0 && t.millisecond <= 999);
  EXPECT_TRUE(t.dayOfWeek >= 0 && t.dayOfWeek <= 6);
  // OLE day 0 was a Saturday; the weekday follows from the day number.
  double ole = env->oleNow();
  EXPECT_NEAR(ole, oleDate(t), 1.0 / 24);
  EXPECT_EQ((static_cast<long>(std::floor(oleDate(t))) + 6) % 7, t.dayOfWeek);
}

}  // namespace
}  // namespace veld::platform::test
