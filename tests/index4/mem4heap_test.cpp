// The node heap: whatever mix of sizes is taken and given back, live blocks never share a byte,
// keep what was written into them and are aligned to 16; in sanitizer builds a byte past a block
// or inside a freed one is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/mem4heap.h"

namespace {

struct Live {
  unsigned char* p;
  size_t bytes;
  unsigned char fill;
};

void expectIntact(const std::vector<Live>& live) {
  for (const Live& b : live) {
    const unsigned char* wrong = std::find_if(b.p, b.p + b.bytes, [&](unsigned char x) { return x != b.fill; });
    ASSERT_EQ(wrong, b.p + b.bytes) << "block of " << b.bytes << " changed at byte " << (wrong - b.p);
  }
}

TEST(Mem4Heap, BlocksStayApartThroughReuse) {
  struct Case {
    const char* what;
    size_t smallest, largest;  // sizes asked for, uniformly between
    bool withHeap;
  };
  const Case cases[] = {
      {"node-sized blocks", 8, 7400, true},
      {"tiny blocks", 1, 40, true},
      {"blocks past the largest class", 7000, 20000, true},
      {"no heap: plain malloc", 8, 7400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MEM4HEAP heap;
    MEM4HEAP* h = c.withHeap ? &heap : nullptr;
    std::mt19937 rng(11);
    std::vector<Live> live;
    unsigned char fill = 1;
    for (int round = 0; round < 6; ++round) {
      // Take a few thousand blocks (past the first small regions into large pages), then give
      // back a random half, so that the next round reuses them.
      for (int k = 0; k < 1500; ++k) {
        const size_t bytes = c.smallest + rng() % (c.largest - c.smallest + 1);
        auto* p = static_cast<unsigned char*>(mem4alloc(h, bytes));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        fill = static_cast<unsigned char>(fill % 250 + 1);
        std::memset(p, fill, bytes);
        live.push_back(Live{p, bytes, fill});
      }
      expectIntact(live);
      std::shuffle(live.begin(), live.end(), rng);
      for (size_t k = live.size() / 2; k < live.size(); ++k) mem4free(h, live[k].p);
      live.resize(live.size() / 2);
      expectIntact(live);
    }
    for (const Live& b : live) mem4free(h, b.p);
    mem4free(h, nullptr);
  }
}

#if defined(__SANITIZE_ADDRESS__)
TEST(Mem4HeapDeathTest, OverrunAndUseAfterFreeAreCaught) {
  MEM4HEAP heap;
  auto* p = static_cast<volatile char*>(mem4alloc(&heap, 100));
  EXPECT_DEATH(p[100] = 1, "");
  mem4free(&heap, const_cast<char*>(p));
  EXPECT_DEATH(p[50] = 1, "");
}
#endif

}  // namespace
