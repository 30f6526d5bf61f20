// index4_bench [--records N] [--seeks M] [--sizes A,B,...] [--dir DIR] [--engine-only]: the catalog's image table with
// its five tags (IID_IDX unique on imageID, DATE_IDX and DDATE_IDX on Date, PID_IDX on pathID,
// LOC_IDX on STR(pathID,11,0)+STR(fnHash,11,0), all filtered by .NOT. DELETED()) against SQLite
// with the five equivalent indexes, in this run: (a) N appends with every tag maintained (SQLite:
// one transaction), (b) building the index over N existing records (SQLite: CREATE INDEX), (c) M
// random exact seeks on IID_IDX and LOC_IDX (SQLite: prepared point SELECTs); then build times at
// several sizes against n log n. Prints CPU times, ratios (SQLite time / engine time) and sizes.
#include "bench/release_only.h"
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/index4/bench_rows.h"
#include "bench/index4/engine_side.h"
#include "bench/index4/sqlite_side.h"
#include "engine/engine.h"

namespace {

void line(const char* what, double engine, double sqlite, double goal) {
  if (sqlite == 0) {
    std::printf("%-36s engine %8.3f s\n", what, engine);
    return;
  }
  const double ratio = sqlite / engine;
  std::printf("%-36s engine %8.3f s   sqlite %8.3f s   ratio %5.2fx   goal %.0fx %s (CPU time)\n", what, engine, sqlite, ratio,
              goal, ratio >= goal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  if (veld::bench::refusesDebugBuild("index4_bench")) return 2;
  long n = 1000000, seeks = 1000000;
  bool engineOnly = false;
  std::vector<long> sizes = {100000, 1000000, 4000000};
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--records" && v) n = std::atol(argv[++i]);
    else if (a == "--seeks" && v) seeks = std::atol(argv[++i]);
    else if (a == "--dir" && v) dir = argv[++i];
    else if (a == "--engine-only") engineOnly = true;
    else if (a == "--sizes" && v) {
      sizes.clear();
      std::stringstream s(argv[++i]);
      for (std::string part; std::getline(s, part, ',');) sizes.push_back(std::atol(part.c_str()));
    } else {
      std::fprintf(stderr, "usage: index4_bench [--records N] [--seeks M] [--sizes A,B,...] [--dir DIR]\n");
      return 2;
    }
  }
  // The scratch folder is always a new one (inside DIR when given): it is removed at the end.
  {
    const std::filesystem::path parent = dir.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(dir);
    std::string pattern = (parent / "veld-index4-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) benchDie("no scratch folder");
    dir = pattern;
  }
  const std::string a = dir + "/a", b = dir + "/b", s = dir + "/s";
  for (const std::string& d : {a, b, s}) std::filesystem::create_directories(d);
  std::printf("index4_bench: %ld records, %ld seeks, in %s\n", n, seeks, dir.c_str());

  const double appendEngine = engineAppend(a, n, true);
  const double appendSqlite = engineOnly ? 0 : sqliteAppend(a + "/img.sqlite", n, true);
  line("(a) appends, five tags maintained", appendEngine, appendSqlite, 4);

  // Random exact seeks on both tags of an index in dir against the SQLite file beside it.
  auto seekLines = [&](const std::string& dir, const char* state) {
    for (bool loc : {false, true}) {
      const double engine = engineSeeks(dir, n, seeks, loc);
      const double sqlite = engineOnly ? 0 : sqliteSeeks(dir + "/img.sqlite", n, seeks, loc);
      const std::string what = std::string("(c) seeks ") + (loc ? "LOC_IDX" : "IID_IDX") + ", " + state;
      line(what.c_str(), engine, sqlite, 2);
    }
  };
  seekLines(a, "after appends");

  engineAppend(b, n, false);
  const double buildEngine = engineBuild(b);
  if (!engineOnly) sqliteAppend(b + "/img.sqlite", n, false);
  uint64_t sqliteIndexBytes = 0;
  const double buildSqlite = engineOnly ? 0 : sqliteBuild(b + "/img.sqlite", &sqliteIndexBytes);
  line("(b) index build over the records", buildEngine, buildSqlite, 3);
  // The same seeks on the built index, whose nodes are full (appends in key order leave them half
  // full, as every split keeps half of the node).
  seekLines(b, "built index");
  std::printf("index file: built %.1f MB, after the appends %.1f MB; SQLite's five indexes %.1f MB; data %.1f MB\n",
              fileBytes(b + "/img.cdx") / 1e6, fileBytes(a + "/img.cdx") / 1e6, sqliteIndexBytes / 1e6,
              fileBytes(b + "/img.dbf") / 1e6);
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);

  double base = 0;
  for (long size : sizes) {
    engineAppend(s, size, false);
    const double t = engineBuild(s);
    const double nlogn = static_cast<double>(size) * std::log2(static_cast<double>(size));
    if (base == 0) base = t / nlogn;
    std::printf("build of %8ld records: %7.3f s  (time / n log n relative to the first size: %.2f)\n", size, t,
                t / nlogn / base);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
