// The workload shared by both sides of the image database benchmark: the image paths (images
// spread over directories in a scattered order), the phase timings and the result record a child
// process sends back to the parent.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace veld::imagedb_bench {

struct Workload {
  long images = 1000000;
  long directories = 10000;
  // Full path of image i (0-based): directory (i * 7919) mod directories, file number i / directories
  // (unique within the directory while directories is not a multiple of the prime 7919).
  std::u16string Path(long i) const;
};

// Timings of one side, sent from the child to the parent as plain numbers.
struct SideResult {
  double addSeconds = 0;
  double findSeconds = 0;
  double firstBlockMicros = 0;  // per image, over the first block of adds
  double lastBlockMicros = 0;   // per image, over the last block of adds
  long peakKiB = 0;             // peak resident memory of the child
  long found = 0;               // images found again with the expected ID
  bool ok = false;
};

std::string Encode(const SideResult& r);
SideResult Decode(const std::string& text);

using Clock = std::chrono::steady_clock;
inline double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Block size for the first/last per-image cost: 100,000 images, or a tenth of a smaller run.
inline long BlockOf(const Workload& w) { return w.images >= 1000000 ? 100000 : std::max(1L, w.images / 10); }

long PeakKiB();

}  // namespace veld::imagedb_bench
