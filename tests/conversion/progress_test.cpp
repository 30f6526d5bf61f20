// The progress step: the fraction per image, the 33 ms throttle on a tick source that the test
// moves by hand (wrap-around included), the unthrottled final 100.0, and no calls without a
// callback.
#include "conversion/driver/progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/conversion/recording_callback.h"

namespace veld::conversion {
namespace {

using testing::RecordingCallback;

TEST(Progress, ReportsAtMostOncePer33Ticks) {
  struct Case {
    const char* name;
    uint32_t start;
    std::vector<uint32_t> ticks;  // the tick of each image
    std::vector<double> reported;
  };
  const Case cases[] = {
      {"exactly 33 makes no report", 1000, {1033, 1034}, {1.0}},
      {"reports then waits again", 0, {34, 40, 67, 68}, {0.25, 1.0}},
      {"wrap-around", 0xFFFFFFF0u, {0x12, 0x20, 0x40}, {1.0 / 3, 1.0}},
      {"clock standing still", 5, {5, 5, 5}, {}},
  };
  for (const Case& c : cases) {
    uint32_t now = c.start;
    Progress progress([&] { return now; });
    RecordingCallback callback;
    progress.SetCallback(&callback);
    progress.Start(uint32_t(c.ticks.size()));
    for (const uint32_t t : c.ticks) {
      now = t;
      progress.Step();
    }
    EXPECT_EQ(callback.values, c.reported) << c.name;
    EXPECT_DOUBLE_EQ(progress.percentComplete(), 1.0) << c.name;
    progress.Finish();
    ASSERT_FALSE(callback.values.empty());
    EXPECT_EQ(callback.values.back(), 100.0) << c.name;
  }
}

TEST(Progress, NoCallbackNoCalls) {
  uint32_t now = 0;
  Progress progress([&] { return now; });
  progress.Start(2);
  now = 100;
  progress.Step();
  progress.Finish();
  EXPECT_EQ(progress.processedImages(), 1u);
  EXPECT_EQ(progress.percentComplete(), 100.0);
}

}  // namespace
}  // namespace veld::conversion
