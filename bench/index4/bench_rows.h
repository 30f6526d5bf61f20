// The rows of the index benchmark, the same for the engine and for SQLite: the image table's
// layout, with imageID in append order, a hundred images per directory, scattered name hashes and
// dates; and the timing helpers.
#pragma once

#include <chrono>
#include <cstdint>

struct BenchColumn {
  const char* name;
  char type;  // I, B, W or M as in the catalog
  unsigned short len;
};

extern const BenchColumn kBenchColumns[];
extern const int kBenchNumColumns;

// Column numbers (from 0) of the indexed fields.
enum : int { kColImageID = 0, kColFnHash = 3, kColPathID = 4, kColDate = 7 };

struct BenchRow {
  long imageID, pathID, fnHash;
  double date;
  long other;  // value of the other integer columns
};

void benchRow(long i, BenchRow* row);
// A scrambled permutation step for picking rows at random without repeats.
uint64_t benchScramble(uint64_t x);

// Timing is process CPU time (both sides run in this process): on a machine shared with other
// work it varies far less than the wall clock.
struct BenchClock {
  static std::chrono::steady_clock::time_point now();
};
double benchSeconds(std::chrono::steady_clock::time_point since);
[[noreturn]] void benchDie(const char* what);
