// imagedb_bench: AddImage of N images (default 1,000,000) over D directories (default 10,000), then
// FindImageID of every image, through VELD_ImageDataBase and through SQLite doing the same logical
// work, each in a child process of its own so that peak memory is measured per side. The catalog
// runs twice: opened shared (every operation visible to other processes when it returns) and
// opened privately, as the conversion writes its staging catalog (changes reach the files at a
// flush after the adds, as SQLite's one transaction reaches them at its commit). Prints images per
// second, the per-image cost over the first and the last block of adds, peak memory and the
// ratios. Refuses to report from a debug build.
//   imagedb_bench [--images N] [--dirs D] [--only shared|private|sqlite]   (--only: one side, for profiling)
#include "bench/release_only.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_workload.h"
#include "imagedb/exceptions.h"
#include "engine/engine.h"
#include "imagedb/image_database.h"
#include "sqlite_peer.h"

namespace veld::imagedb_bench {
namespace {

void RunVeld(const Workload& w, const std::string& dir, bool privateUse, SideResult* r) {
  std::u16string wide(dir.begin(), dir.end());
  const long block = BlockOf(w);
  try {
    auto db = std::make_unique<VELD_IDB::VELD_ImageDataBase>(wide, false, privateUse);
    VELD_IDB::ImageRecord record;
    const Clock::time_point start = Clock::now();
    Clock::time_point blockStart = start;
    for (long i = 0; i < w.images; ++i) {
      record.imageID = 0;
      record.path = w.Path(i);
      record.Date = 46000.5;
      db->AddImage(record);
      if (i + 1 == block) r->firstBlockMicros = Seconds(blockStart, Clock::now()) * 1e6 / double(block);
      if (i + 1 == w.images - block) blockStart = Clock::now();
    }
    r->lastBlockMicros = Seconds(blockStart, Clock::now()) * 1e6 / double(block);
    // What the adds changed reaches the files here (a shared catalog has written it already), as
    // SQLite's COMMIT ends its adds.
    for (DATA4* d = db->context()->dataList; d; d = d->next)
      if (const int rc = d4flush(d)) throw new VELD_IDB::CB_Exception("flush after the adds", db->context(), rc);
    const Clock::time_point added = Clock::now();
    r->addSeconds = Seconds(start, added);
    for (long i = 0; i < w.images; ++i) r->found += db->FindImageID(w.Path(i)) == i + 1;
    r->findSeconds = Seconds(added, Clock::now());
    r->ok = r->found == w.images;
  } catch (VELD_IDB::VELD_IDBException* e) {
    std::fprintf(stderr, "catalog: %s (code %d)\n", e->message().c_str(), e->code());
    delete e;
  }
}

void RunShared(const Workload& w, const std::string& dir, SideResult* r) { RunVeld(w, dir, false, r); }
void RunPrivate(const Workload& w, const std::string& dir, SideResult* r) { RunVeld(w, dir, true, r); }

using SideRunner = void (*)(const Workload&, const std::string&, SideResult*);

// Runs side in a child process with its own scratch directory; returns what the child reported.
SideResult InChild(SideRunner side, const Workload& w,
                   const std::string& dir) {
  std::filesystem::create_directories(dir);
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    SideResult r;
    side(w, dir, &r);
    r.peakKiB = PeakKiB();
    const std::string text = Encode(r);
    if (write(fds[1], text.data(), text.size()) < 0) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return Decode(text);
}

void Print(const char* name, const Workload& w, const SideResult& r) {
  std::printf("%-8s add %9.0f images/s (%6.2f s)  find %9.0f images/s (%6.2f s)  first/last %ld: %6.2f / %6.2f us"
              "  peak %7.1f MiB  %s\n",
              name, double(w.images) / r.addSeconds, r.addSeconds, double(w.images) / r.findSeconds, r.findSeconds,
              BlockOf(w), r.firstBlockMicros, r.lastBlockMicros, double(r.peakKiB) / 1024.0,
              r.ok ? "all found" : "MISSING RESULTS");
}

}  // namespace
}  // namespace veld::imagedb_bench

int main(int argc, char** argv) {
  using namespace veld::imagedb_bench;
  if (veld::bench::refusesDebugBuild("imagedb_bench")) return 1;
  Workload w;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--images") == 0) w.images = std::atol(argv[i + 1]);
    else if (std::strcmp(argv[i], "--dirs") == 0) w.directories = std::atol(argv[i + 1]);
    else if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
  }
  if (w.images < 10 || w.directories < 1) {
    std::fprintf(stderr, "usage: imagedb_bench [--images N>=10] [--dirs D>=1]\n");
    return 2;
  }
  const std::string base = std::filesystem::temp_directory_path().string() + "/imagedb_bench." + std::to_string(getpid());
  std::printf("%ld images over %ld directories\n", w.images, w.directories);
  std::fflush(stdout);
  if (!only.empty()) {
    SideRunner side = only == "shared" ? RunShared : only == "private" ? RunPrivate : only == "sqlite" ? RunSqlite : nullptr;
    if (side == nullptr) return 2;
    const SideResult r = InChild(side, w, base + "/" + only);
    Print(only.c_str(), w, r);
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return r.ok ? 0 : 1;
  }
  const SideResult shared = InChild(RunShared, w, base + "/shared");
  Print("shared", w, shared);
  std::fflush(stdout);
  const SideResult own = InChild(RunPrivate, w, base + "/private");
  Print("private", w, own);
  std::fflush(stdout);
  const SideResult peer = InChild(RunSqlite, w, base + "/sqlite");
  Print("sqlite", w, peer);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  if (!shared.ok || !own.ok || !peer.ok) return 1;
  for (const auto& [name, veld] : {std::pair{"shared", shared}, std::pair{"private", own}}) {
    std::printf("%-8s catalog/sqlite: add %.2fx  find %.2fx  (above 1: catalog faster)  per-image add cost last/first"
                " %.2f (sqlite %.2f)  peak memory %.2fx sqlite's\n",
                name, peer.addSeconds / veld.addSeconds, peer.findSeconds / veld.findSeconds,
                veld.lastBlockMicros / veld.firstBlockMicros, peer.lastBlockMicros / peer.firstBlockMicros,
                double(veld.peakKiB) / double(peer.peakKiB));
  }
  return 0;
}
