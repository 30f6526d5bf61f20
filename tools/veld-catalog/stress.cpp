// The stress run: the catalog made once, P worker processes forked with their journals, random
// SIGKILLs with replacements, the wait for the end, the repair of what the kills left, and the
// summary line of the end checks.
#include "tools/veld-catalog/stress.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "imagedb/catalog_check.h"
#include "imagedb/catalog_repair.h"
#include "imagedb/image_database.h"
#include "platform/codepage.h"

namespace veld::catalog_tool {

namespace {

using Clock = std::chrono::steady_clock;

// The whole text must be a base-10 number of at least min: "5x" and "" are rejected, and "0"
// passes only with min 0.
bool ParseNumber(const char* text, long min, long* out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < min) return false;
  *out = value;
  return true;
}

// Runs body in a child process; its exit status (-1 when it did not exit normally).
template <typename Body>
pid_t Fork(Body body) {
  // In the child, a thrown exception leaves status 1. _exit ends the child without running the
  // exit handlers and static destructors copied from the parent. The parent gets the pid, or -1
  // when fork failed.
  const pid_t pid = fork();
  if (pid == 0) {
    int status = 1;
    try {
      status = body();
    } catch (...) {
    }
    _exit(status);
  }
  return pid;
}

// Death by a signal maps to -1, which callers count as a failure because it differs from 0.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

bool ParseStressOptions(int argc, char** argv, StressOptions* options, std::string* error) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    long value = 0;
    // Any argument without a leading "--" is the directory, and a second one is an error.
    if (arg.rfind("--", 0) != 0) {
      if (!options->dir.empty()) return *error = "more than one directory: " + arg, false;
      options->dir = arg;
      continue;
    }
    if (i + 1 >= argc) return *error = arg + " needs a value", false;
    // The value is parsed before the option name is checked. --kill-every and --seed accept 0,
    // while --processes and --seconds need at least 1.
    const bool ok = ParseNumber(argv[++i], arg == "--kill-every" || arg == "--seed" ? 0 : 1, &value);
    if (!ok) return *error = "bad value for " + arg + ": " + argv[i], false;
    // Worker count is capped at 64: "--processes 100" runs 64.
    if (arg == "--processes") options->processes = int(std::min(value, 64L));
    else if (arg == "--seconds") options->seconds = int(value);
    else if (arg == "--kill-every") options->killEveryMs = int(value);
    else if (arg == "--seed") options->seed = uint64_t(value);
    else return *error = "unknown option " + arg, false;
  }
  if (options->dir.empty()) return *error = "no directory", false;
  return true;
}

int RunStress(const StressOptions& o) {
  namespace fs = std::filesystem;
  std::string dir = o.dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string journals = dir + ".stress-journals";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Journals from an earlier run are removed, so the tally sees only this run's.
  fs::remove_all(journals, ec);
  fs::create_directories(journals, ec);
  if (ec) {
    std::fprintf(stderr, "veld-catalog stress: cannot make %s: %s\n", journals.c_str(), ec.message().c_str());
    return 1;
  }
  // The catalog is made (or opened) once in a child, so that this process starts no engine thread
  // before it forks.
  const pid_t maker = Fork([&] {
    std::u16string wide;
    platform::narrowToWide(platform::kCodePageUtf8, dir, &wide);
    VELD_IDB::VELD_ImageDataBase db(wide, false);
    return db.imageTable() != nullptr && db.propertiesTable() != nullptr ? 0 : 1;
  });
  int status = 0;
  // The parent continues only when the maker child exited normally with 0.
  if (maker < 0 || waitpid(maker, &status, 0) != maker || ExitStatus(status) != 0) {
    std::fprintf(stderr, "veld-catalog stress: cannot make or open the catalog in %s\n", dir.c_str());
    return 1;
  }

  // The seed drives which slot is killed and each delay, and workers receive it too, so runs with
  // one seed share their random choices.
  std::mt19937_64 random(o.seed);
  const Clock::time_point end = Clock::now() + std::chrono::seconds(o.seconds);
  std::vector<pid_t> workers(size_t(o.processes), 0);
  std::vector<int> generation(workers.size(), 0);
  auto start = [&](size_t slot) {
    StressWorkerArgs args;
    args.dir = dir;
    args.seed = o.seed;
    args.slot = int(slot);
    // Each restart of a slot takes the next generation, so a replacement writes a new journal.
    // Slot 2's third start writes "w2g2".
    args.generation = generation[slot]++;
    args.journal = journals + "/w" + std::to_string(slot) + "g" + std::to_string(args.generation);
    args.end = end;
    // Args belongs to this call of start, but the child has its own copy of memory, so
    // RunStressWorker reads a stable value.
    workers[slot] = Fork([&] { return RunStressWorker(args); });
  };
  for (size_t slot = 0; slot < workers.size(); ++slot) start(slot);

  long kills = 0, failures = 0;
  auto nextKill = [&] {
    // Each delay is uniform in [K/2, 3K/2] ms, averaging K: --kill-every 200 gives 100 to 300 ms.
    std::uniform_int_distribution<int> spread(o.killEveryMs / 2, o.killEveryMs * 3 / 2);
    return Clock::now() + std::chrono::milliseconds(spread(random));
  };
  Clock::time_point killAt = nextKill();
  while (Clock::now() < end) {
    // Kill times are therefore honoured to within about 2 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (o.killEveryMs > 0 && Clock::now() >= killAt) {
      const size_t slot = std::uniform_int_distribution<size_t>(0, workers.size() - 1)(random);
      // A slot whose fork failed holds -1 and is skipped. The kill, wait and restart happen only
      // when kill succeeds.
      if (workers[slot] > 0 && kill(workers[slot], SIGKILL) == 0) {
        waitpid(workers[slot], &status, 0);
        // A worker that had already ended by itself is counted by its status, not as a kill.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;
        else if (ExitStatus(status) != 0) ++failures;
        // The replacement gets the same end time, so it stops together with the others.
        start(slot);
      }
      killAt = nextKill();
    }
  }
  // After the deadline, each remaining worker is waited for. Workers are expected to stop by
  // themselves at end, and any non-zero or signal status counts as a failure.
  for (pid_t& pid : workers) {
    if (pid <= 0) continue;
    waitpid(pid, &status, 0);
    if (ExitStatus(status) != 0) ++failures;
  }

  // What the kills left is repaired as the next writer would find it.
  const VELD_DB::RepairReport repair = VELD_DB::RepairCatalog(dir);
  for (const std::string& change : repair.changes) std::printf("repair: %s\n", change.c_str());
  for (const std::string& problem : repair.unrepaired) std::printf("repair: cannot repair: %s\n", problem.c_str());

  const StressTally tally = CheckStressJournals(dir + "/", journals);
  const VELD_DB::CatalogCheck check = VELD_DB::CheckCatalog(dir);
  for (const std::string& problem : check.problems) std::printf("problem: %s\n", problem.c_str());
  if (!tally.firstProblem.empty()) std::printf("first problem: %s\n", tally.firstProblem.c_str());
  // Repairs do not fail the run. Lost, duplicated or wrong operations, failed workers, or an
  // unsound catalog do.
  const bool passed = tally.lost == 0 && tally.duplicated == 0 && tally.wrong == 0 && failures == 0 && check.sound();
  std::printf(
      "stress: %d processes, %d s, %ld operations done, %ld kills, %ld repairs, lost %ld, duplicated %ld, "
      "wrong %ld, failed workers %ld, catalog %s\n",
      o.processes, o.seconds, tally.operations, kills, long(repair.changes.size()), tally.lost, tally.duplicated,
      tally.wrong, failures, check.sound() ? "sound" : "NOT sound");
  return passed ? 0 : 1;
}

}  // namespace veld::catalog_tool
