// Fuzz target for compound index files: arbitrary bytes opened as the .cdx of a small fixed table,
// then every tag walked both ways, sought, checked by the validator, and changed through appends,
// rewrites and a deletion. Errors (-310 above all) are expected; crashes, hangs, leaks and accesses
// outside the files are not.
//
// With VELD_CDX_FUZZ_SEEDS=<folder> set, the target first writes seed indexes of the fixed table
// into that folder (how the committed corpus was made).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

// Builds the scratch folder once per process: TMPDIR when set and non-empty, otherwise /dev/shm
// when writable, otherwise /tmp. A unique folder is made inside it, and if mkdtemp fails the base
// folder itself is used.
const std::string& scratchDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/veld-cdx-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : base;
  }();
  return dir;
}

// Reads the whole file in 64 KiB chunks. A file that cannot be opened gives an empty vector, which
// makes the fuzz entry return at once.
std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// Creates or truncates the file, so an empty input still leaves a zero-length .cdx to open. A
// failed open is ignored.
void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Returns false when code4init fails; callers then skip the run without calling code4initUndo.
// noThreads is set before code4init, the other settings after it.
bool initContext(CODE4* c4) {
  c4->noThreads = 1;
  if (code4init(c4) != 0) return false;
  c4->errOff = 1;
  c4->log = 0;
  c4->compatibility = 30;
  c4->lockAttempts = 1;
  c4->errDefaultUnique = 20;
  return true;
}

// Row values come from i. For example, i = 5 gives pathID 5, Date 1000 + (185 % 101) / 4.0 =
// 1021.0 and name "n35". Names stay within n0 to n49, which fits the 10-character field.
void setRow(DATA4* d, long i) {
  f4assignLong(d4field(d, "imageID"), i);
  f4assignLong(d4field(d, "pathID"), i % 9);
  f4assignDouble(d4field(d, "Date"), 1000.0 + (i * 37 % 101) / 4.0);
  char name[16];
  std::snprintf(name, sizeof name, "n%ld", (i * 7) % 50);
  f4assign(d4field(d, "name"), name);
}

// The fixed table: 300 records of four fields.
const std::vector<uint8_t>& goldenTable() {
  // Built once. The table is closed and the context ended before the file is read back, and the
  // file is then removed.
  static const std::vector<uint8_t> bytes = [] {
    CODE4 c4{};
    std::vector<uint8_t> out;
    if (!initContext(&c4)) return out;
    const std::string name = scratchDir() + "/golden.dbf";
    std::remove(name.c_str());
    char f1[] = "imageID", f2[] = "pathID", f3[] = "Date", f4[] = "name";
    const FIELD4INFO fields[] = {{f1, 'I', 4, 0, 0}, {f2, 'I', 4, 0, 0}, {f3, 'B', 8, 0, 0}, {f4, 'C', 10, 0, 0}, {nullptr, 0, 0, 0, 0}};
    DATA4* d = d4create(&c4, name.c_str(), fields, nullptr);
    // When d4create fails, d is null and no rows are appended, so the result is an empty vector.
    for (long i = 1; d && i <= 300; ++i) {
      d4appendStart(d, 0);
      d4blank(d);
      setRow(d, i);
      d4append(d);
    }
    if (d) d4close(d);
    code4initUndo(&c4);
    out = readFile(name);
    std::remove(name.c_str());
    return out;
  }();
  return bytes;
}

// Each tag set gets a fresh copy of the fixed table and is written to seed_1.cdx, seed_2.cdx and
// so on in set order.
void writeSeeds(const char* folder) {
  const std::vector<uint8_t>& table = goldenTable();
  const std::string dbf = scratchDir() + "/seed.dbf";
  const char* live = ".NOT. DELETED()";
  const std::vector<std::vector<TAG4INFO>> sets = {
      {{"IID_IDX", "imageID", live, 20, 0}, {"DATE_IDX", "Date", live, 0, 0}, {"DDATE_IDX", "Date", live, 0, 10},
       {"PID_IDX", "pathID,", live, 0, 0}, {"LOC_IDX", "STR(pathID,11,0) + STR(imageID,11,0)", live, 0, 0},
       {nullptr, nullptr, nullptr, 0, 0}},
      {{"NAME", "name", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}},
      {{"ID", "imageID", "imageID > 250", 25, 0}, {nullptr, nullptr, nullptr, 0, 0}},
  };
  int k = 0;
  for (const auto& tags : sets) {
    writeFile(dbf, table.data(), table.size());
    CODE4 c4{};
    // A failed init returns at once, so any later sets are not written.
    if (!initContext(&c4)) return;
    DATA4* d = d4open(&c4, dbf.c_str());
    const std::string cdx = std::string(folder) + "/seed_" + std::to_string(++k) + ".cdx";
    std::remove(cdx.c_str());
    if (d) {
      INDEX4* i4 = i4create(d, cdx.c_str(), tags.data());
      if (i4) i4close(i4);
      d4close(d);
    }
    code4initUndo(&c4);
  }
}

// Each direction stops after 2000 steps, so a corrupt tag that loops cannot hang the run. The
// error code is cleared after each phase so that the next one starts without a pending error.
void walk(DATA4* d, TAG4* tag) {
  d4tagSelect(d, tag);
  long steps = 0;
  for (int rc = d4top(d); rc == 0 && steps < 2000; rc = d4skip(d, 1), ++steps) {
  }
  error4set(d->c4, 0);
  steps = 0;
  for (int rc = d4bottom(d); rc == 0 && steps < 2000; rc = d4skip(d, -1), ++steps) {
  }
  error4set(d->c4, 0);
  d4skip(d, 1000000);
  error4set(d->c4, 0);
  // These seek texts cover numeric, empty, name-like, blank-padded and negative keys, so that tags
  // of each key type are probed.
  const char* texts[] = {"5", "", "n3", "          4", "-1"};
  for (const char* t : texts) {
    d4seek(d, t);
    d4seekNext(d, t);
    d4seekNext(d, t);
    error4set(d->c4, 0);
  }
  d4seekDouble(d, 1010.25);
  d4seekNextDouble(d, 1010.25);
  error4set(d->c4, 0);
}

// With no tag selected, records 1 and 150 are rewritten with the values of rows 1001 and 1150,
// rows 301 to 305 are appended, and record 2 is deleted. All of this goes through the opened
// index.
void change(DATA4* d) {
  d4tagSelect(d, nullptr);
  for (long r : {1L, 150L}) {
    if (d4go(d, r) == 0) {
      setRow(d, r + 1000);
      d4write(d, -1);
    }
    error4set(d->c4, 0);
  }
  for (long i = 301; i <= 305; ++i) {
    d4appendStart(d, 0);
    d4blank(d);
    setRow(d, i);
    d4append(d);
    error4set(d->c4, 0);
  }
  if (d4go(d, 2) == 0) {
    d4delete(d);
    d4write(d, -1);
  }
  error4set(d->c4, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Seeds are written once per process, and only when VELD_CDX_FUZZ_SEEDS is set.
  static bool seeded = [] {
    if (const char* folder = std::getenv("VELD_CDX_FUZZ_SEEDS")) writeSeeds(folder);
    return true;
  }();
  (void)seeded;
  const std::vector<uint8_t>& table = goldenTable();
  if (table.empty()) return 0;
  const std::string dbf = scratchDir() + "/f.dbf";
  const std::string cdx = scratchDir() + "/f.cdx";
  // Each input gets a fresh copy of the table, so changes made by one run never reach the next.
  writeFile(dbf, table.data(), table.size());
  writeFile(cdx, data, size);
  CODE4 c4{};
  if (!initContext(&c4)) return 0;
  DATA4* d = d4open(&c4, dbf.c_str());
  // Tags are walked, checked and changed only when the input opens as an index of this table.
  INDEX4* index = d ? i4open(d, cdx.c_str()) : nullptr;
  if (index) {
    for (TAG4* t = d4tagNext(d, nullptr); t; t = d4tagNext(d, t)) walk(d, t);
    // The same report is filled by the check before the changes and by the check after them.
    I4CHECK report;
    i4check(index, d, &report);
    error4set(&c4, 0);
    change(d);
    i4check(index, d, &report);
    error4set(&c4, 0);
  }
  error4set(&c4, 0);
  if (d) d4close(d);
  code4initUndo(&c4);
  // Both files are removed, so the next input starts from nothing.
  std::remove(cdx.c_str());
  std::remove(dbf.c_str());
  return 0;
}
