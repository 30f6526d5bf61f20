// The command-line convention shared by the tools: standard options, usage errors, failures and
// the checks of paths given on the command line.
#include "tools/cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace veld::cli {

// Only argv[1] is examined, so "tool DIR --help" is not answered here. -1 tells the caller to go
// on parsing its own arguments, and any value of 0 or more is the exit status to return at once.
int StandardOption(const Tool& tool, int argc, char** argv) {
  if (argc < 2) return -1;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(tool.usage, stdout);
    return kExitOk;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (veld) %s\n", tool.name, VELD_VERSION);
    return kExitOk;
  }
  return -1;
}

int UsageError(const Tool& tool, const std::string& problem) {
  const std::string usage = tool.usage;
  // When the usage has no blank line, find returns npos and substr(0, npos) keeps the whole text
  // as the synopsis.
  const std::string synopsis = usage.substr(0, usage.find("\n\n"));
  std::fprintf(stderr, "%s: %s\n%s\nTry '%s --help' for more.\n", tool.name, problem.c_str(), synopsis.c_str(),
               tool.name);
  return kExitUsage;
}

int Failure(const char* program, const std::string& path, const std::string& cause) {
  std::fprintf(stderr, "%s: %s: %s\n", program, Shown(path).c_str(), cause.c_str());
  return kExitFailed;
}

std::string EngineCause(const char* text, int code) {
  // A null or empty text falls back to a generic cause: (nullptr, -60) gives "error -60 (engine
  // error)".
  return "error " + std::to_string(code) + " (" + (text != nullptr && *text ? text : "engine error") + ")";
}

namespace {

std::string Unusable(const std::string& path, bool wantDirectory) {
  std::error_code ec;
  // The error_code overload does not throw. A missing path also sets ec, so not_found is tested
  // first to get "does not exist" rather than the system message.
  const auto status = std::filesystem::status(Shown(path), ec);
  if (status.type() == std::filesystem::file_type::not_found) return "does not exist";
  if (ec) return ec.message();
  if (wantDirectory) return std::filesystem::is_directory(status) ? "" : "is not a directory";
  // A directory where a file is wanted gets the shared kIsADirectory text. Other kinds, such as
  // devices or sockets, fall through to "is not a regular file".
  if (std::filesystem::is_directory(status)) return kIsADirectory;
  return std::filesystem::is_regular_file(status) ? "" : "is not a regular file";
}

}  // namespace

std::string NotADirectory(const std::string& path) { return Unusable(path, true); }

std::string NotAFile(const std::string& path) { return Unusable(path, false); }

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  // On any failure this returns false instead of throwing.
  return std::filesystem::is_directory(Shown(path), ec);
}

std::string Shown(const std::string& path) {
  std::string out = path;
  // Only backslashes change: "C:\a\b" becomes "C:/a/b". The filesystem calls above are given this
  // form as well.
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace veld::cli
