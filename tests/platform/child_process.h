// Runs a piece of a test in a forked child process and hands back its exit code, so that tests can
// check how handles of two processes meet (share modes, byte-range locks).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace veld::platform::test {

// The child's exit code from body(), or -1 when it did not exit normally.
inline int inChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace veld::platform::test
