// veld-catalog stress: several processes writing one shared catalog at once, some of them killed
// at random moments and replaced, then checks that nothing any of them reported done is lost or
// doubled and that the catalog is sound.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace veld::catalog_tool {

struct StressOptions {
  std::string dir;
  int processes = 4;
  int seconds = 10;
  int killEveryMs = 0;  // 0: no kills
  uint64_t seed = 1;
};

// Parses "DIR --processes P --seconds S [--kill-every MS] [--seed N]" (argv after "stress");
// false on a bad argument, with *error saying which.
bool ParseStressOptions(int argc, char** argv, StressOptions* options, std::string* error);
// Runs the workers, the kills and the end checks, prints the summary line; 0 only when nothing was
// lost or doubled, every look-up was right and the catalog is sound.
int RunStress(const StressOptions& options);

// What one worker process is given.
struct StressWorkerArgs {
  std::string dir, journal;
  uint64_t seed = 0;
  int slot = 0, generation = 0;
  std::chrono::steady_clock::time_point end;
};
// The worker's exit status: 0 done, 1 an operation failed, 3 a look-up gave a wrong answer.
int RunStressWorker(const StressWorkerArgs& args);

// The end checks of the journals (in journalDir) against the catalog in dir.
struct StressTally {
  long operations = 0, lost = 0, duplicated = 0, wrong = 0;
  std::string firstProblem;
};
StressTally CheckStressJournals(const std::string& dir, const std::string& journalDir);

}  // namespace veld::catalog_tool
