// The convention every command-line tool follows: --help prints the usage to standard output
// (exit 0), --version prints the version, a usage error prints the problem and the usage to
// standard error (exit 2), a failure prints one line naming the file and the cause (exit 1).
// Paths in messages use '/' only.
#pragma once

#include <string>

namespace veld::cli {

enum : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct Tool {
  const char* name;   // "veld-table"
  const char* usage;  // the whole usage text: "Usage: NAME ...", "   or: NAME ..." lines, then the rest
};

// When argv[1] is --help, -h or --version: prints the answer and returns its exit status; else -1.
int StandardOption(const Tool& tool, int argc, char** argv);
// "NAME: problem", the synopsis (the usage up to its first blank line) and a pointer to --help on
// standard error; returns kExitUsage.
int UsageError(const Tool& tool, const std::string& problem);
// "NAME: PATH: cause" on standard error; returns kExitFailed.
int Failure(const char* program, const std::string& path, const std::string& cause);
// The engine's code and text for a failure message: "error -60 (Opening File)".
std::string EngineCause(const char* text, int code);

// Why path cannot be used as an existing directory (or regular file): "does not exist", "is not a
// directory", "is a directory"...; empty when it can.
std::string NotADirectory(const std::string& path);
std::string NotAFile(const std::string& path);
bool IsDirectory(const std::string& path);
inline constexpr char kIsADirectory[] = "is a directory, not a file";

// A path as messages show it: one separator ('/'), whatever the caller joined it with.
std::string Shown(const std::string& path);

}  // namespace veld::cli
