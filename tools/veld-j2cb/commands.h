// The commands of veld-j2cb, one file each: needed, convert, check, verify (and register/unregister
// in com_host.h). Each takes the catalog directory and returns the process exit status. needed and
// convert use the ConvertJ2CB object registered in the registry, as any COM host does.
#pragma once

#include <string>
#include <vector>

#include "tools/cli/cli.h"

namespace veld::j2cb {

// Prints 1 when DIR holds an old catalog, else 0. Exit 0 (2 when DIR is not a directory, 1 when
// the object cannot be created).
int RunNeeded(const std::string& dir);
struct ConvertOptions {
  std::string dir;
  std::string reportFile;         // --report FILE: the whole report as JSON; empty: none
  bool mergeDuplicates = false;  // --merge-duplicates
};
// Converts DIR: a progress bar on a terminal, then counts per table, times and the report's
// summary; exit 0 on success, 1 on failure with the reason on standard error (a report file that
// cannot be written is refused before converting).
int RunConvert(const ConvertOptions& options);
// The arguments after "convert": [--merge-duplicates] [--report FILE] DIR; a usage error (exit 2)
// when they are wrong, a failure when DIR is no directory.
int RunConvertArguments(const cli::Tool& tool, const std::vector<std::string>& args);
// Reads DIR's old catalog without writing; prints every blocker and the report's summary. Exit 0
// when it would convert, 1 when something blocks it, 2 when it cannot be read at all.
int RunCheck(const std::string& dir);
// Compares the renamed old catalog of DIR with the new catalog; prints every difference; exit 0
// only when there is none.
int RunVerify(const std::string& dir);

}  // namespace veld::j2cb
