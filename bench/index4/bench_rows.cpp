// Rows of the index benchmark.
#include "bench/index4/bench_rows.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

// The engine builds its fields from this table in order, so the column constants in the header
// must match these positions.
const BenchColumn kBenchColumns[] = {
    {"imageID", 'I', 4},    {"fileName", 'W', 64},  {"extName", 'M', 4},   {"fnHash", 'I', 4},
    {"pathID", 'I', 4},     {"fSysMdDate", 'B', 8}, {"fSysSize", 'I', 4},  {"Date", 'B', 8},
    {"DateSource", 'I', 4}, {"width", 'I', 4},      {"height", 'I', 4},    {"latitude", 'I', 4},
    {"longitude", 'I', 4},  {"GPSSource", 'I', 4},  {"geoText", 'M', 4},   {"hidden", 'I', 4},
    {"archived", 'I', 4},   {"touched", 'B', 8},    {"PhotoOrig", 'I', 4}, {"iStatus", 'I', 4},
};
const int kBenchNumColumns = sizeof kBenchColumns / sizeof kBenchColumns[0];

// A fixed shift-and-multiply mix: equal inputs always give equal outputs, so rows and seek picks
// repeat exactly across runs and sides.
uint64_t benchScramble(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

void benchRow(long i, BenchRow* r) {
  const uint64_t h = benchScramble(static_cast<uint64_t>(i));
  r->imageID = i;
  // A hundred rows per directory: rows 1–100 get pathID 1, and row 101 gets 2.
  r->pathID = (i - 1) / 100 + 1;
  r->fnHash = static_cast<long>(h % 2049982463u);
  // A whole day, from 0 to 8999, plus a fraction of a day, both taken from different bits of h.
  r->date = 36000.0 + static_cast<double>((h >> 20) % 9000) + static_cast<double>((h >> 8) % 86400) / 86400.0;
  r->other = i % 1000;
}

void benchDie(const char* what) {
  std::fprintf(stderr, "index4_bench: %s\n", what);
  std::exit(1);
}

std::chrono::steady_clock::time_point BenchClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  // The CPU time is wrapped in a steady_clock time point so that chrono subtraction works; these
  // values compare only with each other.
  return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

double benchSeconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(BenchClock::now() - since).count();
}
