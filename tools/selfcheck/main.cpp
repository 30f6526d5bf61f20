// veld-selfcheck DIR: runs the engine's self-checks in DIR and prints one line per check; exits 0
// when every check passed, 1 when one failed, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "tools/selfcheck/selfcheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veld-selfcheck DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  setenv("TEMP", dir.c_str(), 1);  // temporary files go to DIR too
  CODE4 c4{};
  if (code4init(&c4) != 0) {
    std::fprintf(stderr, "veld-selfcheck: engine context could not be initialised\n");
    return 1;
  }
  c4.errOff = 1;
  const std::string log = dir + "/selfcheck-errors.txt";
  error4logOpen(&c4, log.c_str(), 1);
  int count = 0;
  const SelfCheck* checks = selfChecks(&count);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    const std::string problem = checks[i].run(&c4, dir);
    std::printf("%-32s %s\n", checks[i].name, problem.empty() ? "ok" : ("FAILED: " + problem).c_str());
    if (!problem.empty()) ++failures;
    error4set(&c4, 0);
  }
  std::printf("engine context, error table and file layer: %s (%d of %d checks passed; errors logged to %s)\n",
              failures ? "FAILED" : "ok", count - failures, count, log.c_str());
  code4initUndo(&c4);
  return failures ? 1 : 0;
}
