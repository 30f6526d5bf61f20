// The engine's side of the index benchmark.
#include "bench/index4/engine_side.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/index4/bench_rows.h"
#include "engine/engine.h"

namespace {

const char* const kLive = ".NOT. DELETED()";
// The filter keeps deleted records out of every tag. The all-null entry ends the list, and
// i4create relies on it to find the end.
const TAG4INFO kTags[] = {
    {"IID_IDX", "imageID", kLive, 20, 0},
    {"DATE_IDX", "Date", kLive, 0, 0},
    {"DDATE_IDX", "Date", kLive, 0, 10},
    {"PID_IDX", "pathID,", kLive, 0, 0},
    {"LOC_IDX", "STR(pathID,11,0) + STR(fnHash,11,0)", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

struct Context {
  CODE4 c4{};
  // Construction and destruction pair code4init with code4initUndo, so each benchmark call gets a
  // fresh context.
  Context() {
    if (code4init(&c4) != 0) benchDie("code4init failed");
    c4.memIndexCache = std::size_t{512} << 20;  // every node of the five trees stays decoded
    c4.errOff = 1;
    c4.log = 0;
    c4.safety = 0;
    c4.compatibility = 30;
    c4.errDefaultUnique = 20;
  }
  ~Context() { code4initUndo(&c4); }
};

// The text of STR(v,11,0) for the non-negative values of the rows, without the cost of a general
// formatter (which the SQLite side, binding integers, does not pay either).
void rightJustified(long v, char* out) {
  // Writes exactly 11 characters and no terminator. Example: 42 becomes nine spaces followed by
  // "42". Digits beyond the eleventh are dropped because the loop stops at k = 0.
  int k = 11;
  do {
    out[--k] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && k > 0);
  while (k > 0) out[--k] = ' ';
}

DATA4* openTable(CODE4* c4, const std::string& dir) {
  // The access mode must be set before d4open to apply to that open.
  c4->accessMode = OPEN4_DENY_RW;
  DATA4* d = d4open(c4, (dir + "/img.dbf").c_str());
  if (!d) benchDie("d4open failed");
  return d;
}

}  // namespace

uint64_t fileBytes(const std::string& path) {
  struct stat st {};
  // A failed stat reports 0 bytes.
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

double engineAppend(const std::string& dir, long n, bool withTags) {
  Context ctx;
  std::vector<std::string> names;
  std::vector<FIELD4INFO> info;
  for (int c = 0; c < kBenchNumColumns; ++c) names.emplace_back(kBenchColumns[c].name);
  for (int c = 0; c < kBenchNumColumns; ++c)
    info.push_back(FIELD4INFO{names[c].data(), kBenchColumns[c].type, kBenchColumns[c].len, 0, 0});
  info.push_back(FIELD4INFO{nullptr, 0, 0, 0, 0});
  ::unlink((dir + "/img.cdx").c_str());
  DATA4* d = d4create(&ctx.c4, (dir + "/img.dbf").c_str(), info.data(), nullptr);
  if (!d) benchDie("d4create failed");
  d4close(d);
  // The table is reopened through openTable so the appends run under its access mode.
  d = openTable(&ctx.c4, dir);
  if (withTags) {
    // When tags are created on the empty table, every append pays for updating all five tags.
    INDEX4* index = i4create(d, (dir + "/img.cdx").c_str(), kTags);
    if (!index) benchDie("i4create of the empty index failed");
  }
  FIELD4* fields[32];
  // d4fieldJ counts fields from 1.
  for (int c = 0; c < kBenchNumColumns; ++c) fields[c] = d4fieldJ(d, c + 1);
  const auto start = BenchClock::now();
  if (d4lockAppend(d) != 0) benchDie("append lock failed");
  BenchRow row;
  for (long i = 1; i <= n; ++i) {
    benchRow(i, &row);
    d4appendStart(d, 0);
    d4blank(d);
    f4assignLong(fields[kColImageID], row.imageID);
    f4assignLong(fields[kColPathID], row.pathID);
    f4assignLong(fields[kColFnHash], row.fnHash);
    f4assignDouble(fields[kColDate], row.date);
    // Columns 6, 8, 9 and 10 are fSysSize, DateSource, width and height.
    for (int c : {6, 8, 9, 10}) f4assignLong(fields[c], row.other);
    if (d4append(d) != 0) benchDie("d4append failed");
  }
  // The close is inside the timing, so flushing the appended records counts.
  if (d4close(d) != 0) benchDie("close after the appends failed");
  return benchSeconds(start);
}

double engineBuild(const std::string& dir) {
  Context ctx;
  ::unlink((dir + "/img.cdx").c_str());
  DATA4* d = openTable(&ctx.c4, dir);
  // Only creating and closing the index is timed, not opening the table.
  const auto start = BenchClock::now();
  INDEX4* index = i4create(d, (dir + "/img.cdx").c_str(), kTags);
  if (!index) benchDie("i4create failed");
  if (i4close(index) != 0) benchDie("i4close failed");
  const double t = benchSeconds(start);
  d4close(d);
  return t;
}

double engineSeeks(const std::string& dir, long n, long count, bool loc) {
  Context ctx;
  DATA4* d = openTable(&ctx.c4, dir);
  if (!i4open(d, (dir + "/img.cdx").c_str())) benchDie("i4open failed");
  d4tagSelect(d, d4tag(d, loc ? "LOC_IDX" : "IID_IDX"));
  FIELD4* id = d4field(d, "imageID");
  BenchRow row;
  char text[32];
  const auto start = BenchClock::now();
  for (long k = 0; k < count; ++k) {
    // k + 77 is scrambled into a row number from 1 to n, so both sides seek the same pseudo-random
    // rows.
    const long i = 1 + static_cast<long>(benchScramble(static_cast<uint64_t>(k) + 77) % static_cast<uint64_t>(n));
    int rc;
    if (loc) {
      benchRow(i, &row);
      rightJustified(row.pathID, text);
      // The two 11-character fields form the 22-byte key that LOC_IDX's expression produces for
      // the same row.
      rightJustified(row.fnHash, text + 11);
      rc = d4seekN(d, text, 22);
    } else {
      rc = d4seekDouble(d, static_cast<double>(i));
    }
    if (rc != 0) benchDie("a seek missed");
    // Only the imageID seek can be checked against i, since it identifies the row directly.
    if (!loc && f4long(id) != i) benchDie("a seek found the wrong record");
  }
  const double t = benchSeconds(start);
  d4close(d);
  return t;
}
