// Large regions: zero-filled and writable over their whole length, starting on a large-page
// boundary when they span one, given back without disturbing the neighbouring mappings, and
// moved between owners without a double release.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/large_memory.h"

namespace veld::platform::test {
namespace {

TEST(LargeMemory, RegionsAreZeroedWritableAndAligned) {
  struct Case {
    std::size_t bytes;
    bool aligned;
  };
  const Case cases[] = {{1, false}, {4096, false}, {4097, false}, {kLargePage, true}, {3 * kLargePage + 12345, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    LargeRegion r(c.bytes);
    ASSERT_TRUE(r);
    if (c.aligned) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.get()) % kLargePage, 0u);
    }
    for (std::size_t at = 0; at < c.bytes; at += 4096) ASSERT_EQ(r.get()[at], 0) << at;
    EXPECT_EQ(r.get()[c.bytes - 1], 0);
    r.get()[c.bytes - 1] = 2;
    EXPECT_EQ(r.get()[c.bytes - 1], 2);
  }
}

TEST(LargeMemory, NothingAskedGivesNothing) {
  EXPECT_EQ(largeAlloc(0), nullptr);
  largeFree(nullptr, 100);  // ignored
  LargeRegion empty;
  EXPECT_FALSE(empty);
}

TEST(LargeMemory, OwnershipMovesOnce) {
  LargeRegion a(kLargePage);
  char* p = a.get();
  p[7] = 7;
  LargeRegion b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), p);
  LargeRegion c(4096);
  c = std::move(b);  // c's own region goes back first
  EXPECT_EQ(c.get()[7], 7);
  // Released regions leave the neighbours of an unaligned mapping intact.
  LargeRegion d(kLargePage + 1), e(kLargePage + 1);
  d = LargeRegion();
  e.get()[kLargePage] = 5;
  EXPECT_EQ(e.get()[kLargePage], 5);
}

}  // namespace
}  // namespace veld::platform::test
