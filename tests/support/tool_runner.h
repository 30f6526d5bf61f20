// Runs a command-line tool of the build as a separate process, in a given folder, and returns its
// exit status with what it printed; the arguments are passed to the program as they are.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace veld::test {

struct ToolResult {
  int status = -1;  // exit status, -1 when the tool did not exit normally
  std::string out;  // standard output and standard error, interleaved as written
  bool saw(const std::string& text) const { return out.find(text) != std::string::npos; }
};

// The path of a tool of this build (build/tools/NAME).
inline std::string ToolPath(const std::string& name) { return std::string(VELD_BINARY_DIR) + "/tools/" + name; }

// Runs `program` with `args` in folder `cwd` (the current one when empty), both streams captured.
inline ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd = {}) {
  ToolResult result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace veld::test
