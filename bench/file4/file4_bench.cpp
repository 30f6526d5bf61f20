// file4_bench [--size BYTES] [--dir DIR] [--region BYTES] [--reads N]: times the file layer against
// raw pwrite/pread of the same bytes in the same run and prints engine/raw time ratios (below 1 is
// faster than raw). Workloads: sequential write (sequential writer, write-behind thread),
// sequential read (sequential reader, read-ahead thread), random 4 KiB-aligned reads (block cache).
#include "bench/release_only.h"
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

// One MiB per transfer on both sides; parse rounds the file size down to a whole number of these,
// so every loop below moves full chunks and never a partial tail.
constexpr unsigned kChunk = 1u << 20;  // raw transfer size and sequential buffer size
// Random reads use page-aligned offsets and read exactly this many bytes each.
constexpr unsigned kPage = 4096;

// Defaults: 1 GiB files, random reads confined to the first 256 MiB, 200,000 random reads, files
// in the current directory.
struct Options {
  uint64_t size = 1ull << 30;
  uint64_t region = 256ull << 20;
  uint64_t reads = 200000;
  std::string dir = ".";
};

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Every failure ends the process with status 1 before any table is printed, so a run either
// reports all ratios or none.
[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "file4_bench: %s\n", what);
  std::exit(1);
}

// The timed span includes the open with O_TRUNC and the close, as engineWrite's includes
// file4create and file4close. The same chunk is written at each consecutive offset, and a short
// pwrite counts as a failure.
double rawWrite(const std::string& path, uint64_t size, const std::vector<char>& chunk) {
  const auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
  if (fd < 0) die("raw open failed");
  for (uint64_t at = 0; at < size; at += kChunk)
    if (pwrite(fd, chunk.data(), kChunk, static_cast<off_t>(at)) != static_cast<ssize_t>(kChunk)) die("raw write failed");
  ::close(fd);
  return seconds(start);
}

// Each chunk overwrites the same buffer, so only the transfer is measured. The file must hold at
// least size bytes, or a short pread dies.
double rawRead(const std::string& path, uint64_t size, std::vector<char>* into) {
  const auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) die("raw open failed");
  for (uint64_t at = 0; at < size; at += kChunk)
    if (pread(fd, into->data(), kChunk, static_cast<off_t>(at)) != static_cast<ssize_t>(kChunk)) die("raw read failed");
  ::close(fd);
  return seconds(start);
}

double engineWrite(CODE4* c4, const std::string& path, uint64_t size, const std::vector<char>& chunk) {
  const auto start = std::chrono::steady_clock::now();
  FILE4 f;
  // The setting is made on the shared context and stays in force for every later call that uses
  // it, including the random-read open.
  c4->safety = 0;
  if (file4create(&f, c4, path.c_str(), 0) != 0) die("engine create failed");
  // The writer's buffer is kChunk bytes, the same as the raw transfer size, so both sides hand 1
  // MiB to each call.
  std::vector<char> buffer(kChunk);
  FILE4SEQ_WRITE w;
  file4seqWriteInit(&w, &f, 0, buffer.data(), kChunk);
  for (uint64_t at = 0; at < size; at += kChunk)
    if (file4seqWrite(&w, chunk.data(), kChunk) != 0) die("engine write failed");
  // The flush pushes the writer's buffered tail into the file inside the timed span; without it
  // the last chunk could be written outside the timing or lost at close.
  if (file4seqWriteFlush(&w) != 0 || file4close(&f) != 0) die("engine close failed");
  return seconds(start);
}

double engineRead(CODE4* c4, const std::string& path, uint64_t size, std::vector<char>* into) {
  const auto start = std::chrono::steady_clock::now();
  FILE4 f;
  if (file4open(&f, c4, path.c_str(), 0) != 0) die("engine open failed");
  std::vector<char> buffer(kChunk);
  FILE4SEQ_READ r;
  // Reading starts at offset 0 and uses a kChunk buffer, matching rawRead's pread size.
  file4seqReadInit(&r, &f, 0, buffer.data(), kChunk);
  for (uint64_t at = 0; at < size; at += kChunk)
    if (file4seqReadAll(&r, into->data(), kChunk) != 0) die("engine read failed");
  file4seqReadInitDo(&r);
  file4close(&f);
  return seconds(start);
}

// Untimed: writes a file's dirty pages out, so that the next timed run does not pay for them.
void settle(const std::string& path) {
  // A file that cannot be opened is skipped silently, since settling is untimed and optional to
  // the results.
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  fdatasync(fd);
  ::close(fd);
}

// The fixed seed gives the same offsets on every run, and both sides read the same sequence. With
// a 256 MiB region there are 65,536 pages, so offsets run from 0 to 65,535 × 4096 = 268,431,360.
std::vector<uint64_t> randomPages(uint64_t region, uint64_t count) {
  std::mt19937_64 rng(42);
  std::vector<uint64_t> pos(count);
  for (uint64_t& p : pos) p = (rng() % (region / kPage)) * kPage;
  return pos;
}

// The open happens before the clock starts, so only the preads are timed, as in engineRandom,
// which gets an already open file.
double rawRandom(const std::string& path, const std::vector<uint64_t>& pos, char* page) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) die("raw open failed");
  const auto start = std::chrono::steady_clock::now();
  for (uint64_t p : pos)
    if (pread(fd, page, kPage, static_cast<off_t>(p)) != static_cast<ssize_t>(kPage)) die("raw random read failed");
  const double t = seconds(start);
  ::close(fd);
  return t;
}

double engineRandom(FILE4* f, const std::vector<uint64_t>& pos, char* page) {
  const auto start = std::chrono::steady_clock::now();
  for (uint64_t p : pos)
    if (file4read(f, p, page, kPage) != kPage) die("engine random read failed");
  return seconds(start);
}

Options parse(int argc, char** argv) {
  Options o;
  // Arguments come in key/value pairs; a lone trailing argument is ignored by the loop bound.
  // strtoull with no end check turns a non-numeric value into 0.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (key == "--size")
      o.size = std::strtoull(value, nullptr, 10);
    else if (key == "--dir")
      o.dir = value;
    else if (key == "--region")
      o.region = std::strtoull(value, nullptr, 10);
    else if (key == "--reads")
      o.reads = std::strtoull(value, nullptr, 10);
    else
      die("usage: file4_bench [--size BYTES] [--dir DIR] [--region BYTES] [--reads N]");
  }
  // Example: --size 1500000 becomes 1,048,576, and --size 0 also becomes 1,048,576, so there is
  // always at least one chunk.
  o.size = std::max<uint64_t>(kChunk, o.size / kChunk * kChunk);
  // Capping the region at the file size keeps every random offset inside the bytes that were
  // written.
  o.region = std::min(o.region, o.size);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (veld::bench::refusesDebugBuild("file4_bench")) return 1;
  const Options o = parse(argc, argv);
  const std::string rawPath = o.dir + "/file4_bench_raw.dat";
  const std::string enginePath = o.dir + "/file4_bench_engine.dat";
  // The pattern i*31+7, truncated to char, fills the chunk with varied bytes rather than zeros.
  std::vector<char> chunk(kChunk);
  for (unsigned i = 0; i < kChunk; ++i) chunk[i] = static_cast<char>(i * 31 + 7);
  std::vector<char> into(kChunk);
  // One context serves every engine call, so the settings made in engineWrite and below carry over
  // from call to call.
  CODE4 c4{};
  if (code4init(&c4) != 0) die("engine context failed");

  // Each workload runs twice and keeps the better time of each side, so that the page cache is
  // in the same state for both.
  double rawW = 1e30, engW = 1e30, rawR = 1e30, engR = 1e30;
  // The side that goes first alternates, so that neither always meets the other's writeback.
  for (int round = 0; round < 2; ++round) {
    for (int side = 0; side < 2; ++side) {
      // In round 0 the raw side runs first; in round 1 the engine runs first.
      if ((side ^ round) == 0) {
        rawW = std::min(rawW, rawWrite(rawPath, o.size, chunk));
        // The sync runs outside the timing, after each side's write, so the next side does not pay
        // for the previous writeback.
        settle(rawPath);
      } else {
        engW = std::min(engW, engineWrite(&c4, enginePath, o.size, chunk));
        settle(enginePath);
      }
    }
    // Reads are not settled: they create no dirty pages, and both sides read files whose pages the
    // writes just touched.
    for (int side = 0; side < 2; ++side) {
      if ((side ^ round) == 0)
        rawR = std::min(rawR, rawRead(rawPath, o.size, &into));
      else
        engR = std::min(engR, engineRead(&c4, enginePath, o.size, &into));
    }
  }
  // Computed once, so every round of both sides reads identical offsets.
  const std::vector<uint64_t> pos = randomPages(o.region, o.reads);
  char page[kPage];
  FILE4 f;
  // The access mode is set on the context before file4open, so it applies to this open.
  c4.accessMode = OPEN4_DENY_RW;
  if (file4open(&f, &c4, enginePath.c_str(), 0) != 0 || file4optimize(&f, 1, 0, 0, 0) != 0) die("engine open failed");
  // Both untimed passes warm their side: the engine its block cache, the raw side the page cache
  // for the same pages.
  engineRandom(&f, pos, page);  // warm the block cache
  rawRandom(rawPath, pos, page);
  double engRandom = 1e30, rawRand = 1e30;
  // Three rounds keep the best time of each side; the engine always runs first in each round.
  for (int round = 0; round < 3; ++round) {
    engRandom = std::min(engRandom, engineRandom(&f, pos, page));
    rawRand = std::min(rawRand, rawRandom(rawPath, pos, page));
  }
  file4close(&f);
  code4initUndo(&c4);
  // remove results are ignored; a leftover file does not change the report.
  std::remove(rawPath.c_str());
  std::remove(enginePath.c_str());

  const double mib = static_cast<double>(o.size) / (1 << 20);
  std::printf("file4_bench: %.0f MiB sequential, %llu random 4 KiB reads over %.0f MiB\n", mib,
              static_cast<unsigned long long>(o.reads), static_cast<double>(o.region) / (1 << 20));
  std::printf("%-34s %10s %10s %8s\n", "workload", "raw s", "engine s", "ratio");
  // Example: raw 2.000 s and engine 1.500 s print a ratio of 0.750.
  std::printf("%-34s %10.3f %10.3f %8.3f\n", "sequential write (seq writer)", rawW, engW, engW / rawW);
  std::printf("%-34s %10.3f %10.3f %8.3f\n", "sequential read (seq reader)", rawR, engR, engR / rawR);
  std::printf("%-34s %10.3f %10.3f %8.3f\n", "random 4 KiB reads (block cache)", rawRand, engRandom, engRandom / rawRand);
  std::printf("ratio = engine time / raw time; below 1.0 is faster than raw pwrite/pread\n");
  return 0;
}
