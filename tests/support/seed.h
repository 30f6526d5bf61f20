// The one seed rule of the randomized tests: VELD_SEED replays a run, otherwise a fresh seed is
// drawn; the seed is printed with every failure of the scope that uses it, so any failing run can
// be replayed exactly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace veld::test {

// The seed of this run: VELD_SEED when set, else a random one.
inline uint64_t TestSeed() {
  const char* fixed = std::getenv("VELD_SEED");
  if (fixed && *fixed) return std::strtoull(fixed, nullptr, 10);
  return (uint64_t{std::random_device{}()} << 32) | std::random_device{}();
}

// Every failure inside the scope says how to replay it.
class SeedTrace {
 public:
  explicit SeedTrace(uint64_t seed)
      : trace_(__FILE__, __LINE__, "seed " + std::to_string(seed) + " (VELD_SEED=" + std::to_string(seed) + " replays it)") {}

 private:
  ::testing::ScopedTrace trace_;
};

}  // namespace veld::test
