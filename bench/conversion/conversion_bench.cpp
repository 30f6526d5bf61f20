// The conversion benchmark: generated old catalogs of 10k, 100k (and by hand 1M) images shaped like
// a real one (per 100,000 images: 10,000 directories, 1,000 albums with 100,000 album images, 2,000
// keywords with 300,000 keyword images, 50,000 EXIF rows), converted end to end. Printed against
// the floor measured in the same run: reading every source table with mdb-export to /dev/null plus
// copying the new catalog's bytes with cp. Also the time per pass, the peak memory of the
// conversion (a child process of its own), and the time per image across sizes.
//
// Also the check of each catalog against the conversion into memory, and the report's cost: the
// conversion into the image database with and without collecting the report, --rounds times each
// (default 3), the median of each.
//
//   conversion_bench [--sizes 10000,100000,1000000] [--engine-limit 100000] [--rounds N] [--dir SCRATCH]
#include "bench/release_only.h"
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/driver/driver.h"
#include "conversion/driver/memory_target.h"
#include "platform/codepage.h"
#include "tools/veld-mkcatalog/catalog_schema.h"
#include "tools/veld-mkcatalog/jet_writer.h"
#include "tools/veld-mkcatalog/random_catalog.h"

namespace {

namespace fs = std::filesystem;
using veld::conversion::ConversionStats;
using veld::conversion::MemoryTarget;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Shell(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "conversion_bench: failed: %s\n", command.c_str());
    std::exit(1);
  }
  return Seconds(start);
}

veld::mkcatalog::RandomOptions Shape(size_t images) {
  veld::mkcatalog::RandomOptions o;
  o.seed = 42;
  o.images = images;
  o.dirs = std::max<size_t>(1, images / 10);
  o.albums = std::max<size_t>(1, images / 100);
  o.albumImages = images;
  o.keywords = std::max<size_t>(1, images / 50);
  o.keywordImages = 3 * images;
  o.exif = images / 2;
  return o;
}

struct Result {
  ConversionStats stats;
  double seconds = 0;  // wall-clock time of the Convert or Check call
  int hr = 0;
  long peakKiB = 0;
  double cpuSeconds = 0;  // user and system time of the converting process
};

double CpuSeconds(const struct rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// CPU time of the finished child processes so far (the floor's commands).
double ChildrenCpuSeconds() {
  struct rusage u {};
  getrusage(RUSAGE_CHILDREN, &u);
  return CpuSeconds(u);
}

// How a child process runs: converts into memory or into the image database, with or without the
// conversion report, or checks the old catalog (reading it and running the passes into memory,
// collecting the report and the blockers, writing nothing).
enum class Run { kMemory, kCatalog, kCatalogWithoutReport, kCheck };

// Runs dir in a child process; its statistics come back through a pipe, its peak resident memory
// from the kernel.
Result ConvertInChild(const std::string& dir, Run run) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    veld::conversion::ConvertJ2CB driver;
    if (run == Run::kMemory)
      driver.SetTargetFactory([](const std::u16string&) { return std::make_unique<MemoryTarget>(); });
    driver.SetReporting(run != Run::kCatalogWithoutReport);
    std::u16string wide;
    veld::platform::narrowToWide(veld::platform::kCodePageUtf8, dir, &wide);
    char needed = 0;
    driver.ConversionNeeded(wide.c_str(), &needed);
    Result r;
    const auto start = std::chrono::steady_clock::now();
    r.hr = run == Run::kCheck ? (driver.Check() == driver.kCheckUnreadable ? -1 : 0) : driver.Convert();
    r.seconds = Seconds(start);
    if (r.hr != 0) std::fprintf(stderr, "conversion_bench: %s\n", driver.LastError().c_str());
    r.stats = driver.Stats();
    if (write(fds[1], &r, sizeof r) != ssize_t(sizeof r)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Result r;
  if (read(fds[0], &r, sizeof r) != ssize_t(sizeof r)) r.hr = -1;
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.peakKiB = usage.ru_maxrss;
  r.cpuSeconds = CpuSeconds(usage);
  return r;
}

struct ReportCost {
  size_t images;
  double with, without;        // wall-clock seconds
  double withCpu, withoutCpu;  // CPU seconds of the converting process
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// One line of the results table; the floor's copy part is 0 for the conversion into memory.
void PrintRow(const char* target, size_t images, const Result& r, double exportSeconds, double cpSeconds,
              double cpuFloor) {
  const double floor = exportSeconds + cpSeconds;
  std::printf("%-8s %9zu %9.3f %9.3f %9.3f %7.2fx %9.3f %9.3f %7.2fx %9.2f %9.1f\n", target, images,
              r.stats.totalSeconds, exportSeconds, cpSeconds, r.stats.totalSeconds / floor, r.cpuSeconds, cpuFloor,
              r.cpuSeconds / cpuFloor, 1e6 * r.stats.totalSeconds / double(images), double(r.peakKiB) / 1024.0);
  std::fflush(stdout);
}

void PrintPasses(const char* target, const std::vector<std::pair<size_t, Result>>& results) {
  if (results.empty()) return;
  std::printf("\nseconds per pass, %s\n%9s", target, "images");
  for (int pass = 0; pass < ConversionStats::kPassCount; ++pass) std::printf(" %15s", ConversionStats::PassName(pass));
  std::printf("\n");
  for (const auto& [images, r] : results) {
    std::printf("%9zu", images);
    for (int pass = 0; pass < ConversionStats::kPassCount; ++pass) std::printf(" %15.3f", r.stats.seconds[pass]);
    std::printf("\n");
  }
  const auto& [n0, r0] = results.front();
  std::printf("time per image against %zu images (1.00 = linear):", n0);
  for (const auto& [n, r] : results)
    std::printf(" %zu: %.2f", n, (r.stats.totalSeconds / double(n)) / (r0.stats.totalSeconds / double(n0)));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (veld::bench::refusesDebugBuild("conversion_bench")) return 1;
  std::vector<size_t> sizes = {10000, 100000};
  size_t engineLimit = 100000;
  int rounds = 3;
  std::string scratch = fs::temp_directory_path().string();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
      sizes.clear();
      for (char* p = std::strtok(argv[++i], ","); p != nullptr; p = std::strtok(nullptr, ","))
        sizes.push_back(std::strtoull(p, nullptr, 10));
    } else if (std::strcmp(argv[i], "--engine-limit") == 0 && i + 1 < argc) {
      engineLimit = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      scratch = argv[++i];
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: conversion_bench [--sizes N,N,...] [--engine-limit N] [--rounds N] [--dir SCRATCH]\n");
      return 2;
    }
  }
  if (std::system("command -v mdb-export > /dev/null") != 0) {
    std::fprintf(stderr, "conversion_bench: mdb-export (mdbtools) is needed for the floor\n");
    return 1;
  }

  // Each size is converted twice: into memory (the conversion's own work: reading, decoding,
  // look-ups; floor: the export alone) and, up to --engine-limit images, into the image database
  // (floor: export and copy). Wall-clock seconds, and CPU seconds (user + system), which a busy
  // machine disturbs less.
  std::printf("%-8s %9s %9s %9s %9s %8s %9s %9s %8s %9s %9s\n", "target", "images", "convert", "export", "cp",
              "ratio", "cpu conv", "cpu floor", "ratio", "us/image", "peak MiB");
  std::vector<std::pair<size_t, Result>> inMemory, inCatalog, checks;
  std::vector<ReportCost> reportCost;
  for (const size_t images : sizes) {
    const std::string dir = scratch + "/veld-conversion-bench-" + std::to_string(images);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string mdb = dir + "/ImageCatalog.mdb";
    veld::mkcatalog::WriteOptions write;
    write.password = u"Tq4mWz8Rn";
    veld::mkcatalog::WriteJetDatabase(mdb, veld::mkcatalog::RandomCatalog(Shape(images)), write);

    const double cpuBefore = ChildrenCpuSeconds();
    double exportSeconds = 0;
    for (const auto& table : veld::mkcatalog::OldCatalogSchema())
      exportSeconds += Shell("mdb-export '" + mdb + "' '" + table.name + "' > /dev/null");
    const double cpuExport = ChildrenCpuSeconds() - cpuBefore;

    const Result check = ConvertInChild(dir, Run::kCheck);
    if (check.hr != 0) return 1;
    checks.emplace_back(images, check);
    const Result memory = ConvertInChild(dir, Run::kMemory);
    if (memory.hr != 0) return 1;
    PrintRow("memory", images, memory, exportSeconds, 0.0, cpuExport);
    inMemory.emplace_back(images, memory);
    fs::rename(dir + "/ImageCatalog.orig", mdb);

    if (images <= engineLimit) {
      // The report's cost: conversions with and without it, taking turns, the median of each.
      std::vector<double> with, without, withCpu, withoutCpu;
      for (int round = 0; round < rounds; ++round) {
        for (const Run kind : {Run::kCatalog, Run::kCatalogWithoutReport}) {
          const Result once = ConvertInChild(dir, kind);
          if (once.hr != 0) return 1;
          fs::rename(dir + "/ImageCatalog.orig", mdb);
          for (const auto& file : fs::directory_iterator(dir))
            if (file.path().filename() != "ImageCatalog.mdb") fs::remove_all(file.path());
          (kind == Run::kCatalog ? with : without).push_back(once.seconds);
          (kind == Run::kCatalog ? withCpu : withoutCpu).push_back(once.cpuSeconds);
        }
      }
      reportCost.push_back({images, Median(with), Median(without), Median(withCpu), Median(withoutCpu)});
      const Result r = ConvertInChild(dir, Run::kCatalog);
      if (r.hr != 0) return 1;
      const std::string copy = dir + ".copy";
      fs::remove_all(copy);
      fs::create_directories(copy);
      const double cpuBeforeCopy = ChildrenCpuSeconds();
      const double cpSeconds =
          Shell("cp '" + dir + "'/*.dbf '" + dir + "'/*.cdx '" + dir + "'/*.fpt '" + copy + "'/");
      const double cpuCopy = ChildrenCpuSeconds() - cpuBeforeCopy;
      fs::remove_all(copy);
      PrintRow("catalog", images, r, exportSeconds, cpSeconds, cpuExport + cpuCopy);
      inCatalog.emplace_back(images, r);
    }
    fs::remove_all(dir);
  }
  PrintPasses("into memory", inMemory);
  PrintPasses("into the image database", inCatalog);
  std::printf("\ncheck (reads the old catalog, runs the passes into memory, writes nothing) against the\n"
              "conversion into memory (the conversion's own reading, decoding and look-ups)\n");
  for (size_t i = 0; i < checks.size() && i < inMemory.size(); ++i)
    std::printf("%9zu images: check %.3f s, conversion into memory %.3f s, ratio %.2f; peak %.1f MiB\n", checks[i].first,
                checks[i].second.seconds, inMemory[i].second.seconds,
                checks[i].second.seconds / inMemory[i].second.seconds, double(checks[i].second.peakKiB) / 1024.0);
  std::printf("\nthe report's cost, conversions into the image database, median of %d rounds each\n", rounds);
  for (const ReportCost& c : reportCost)
    std::printf("%9zu images: with the report %.3f s, without %.3f s, cost %+.1f%%; CPU %.3f s against %.3f s, "
                "cost %+.1f%%\n",
                c.images, c.with, c.without, 100.0 * (c.with / c.without - 1.0), c.withCpu, c.withoutCpu,
                100.0 * (c.withCpu / c.withoutCpu - 1.0));
  return 0;
}
