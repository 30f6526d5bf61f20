// The commands of veld-j2cb, one file each: needed, convert, verify (and register/unregister in
// com_host.h). Each takes the catalog directory and returns the process exit status. needed and
// convert use the ConvertJ2CB object registered in the registry, as any COM host does.
#pragma once

#include <string>

namespace veld::j2cb {

// Prints 1 when DIR holds an old catalog, else 0. Exit 0 (2 when DIR is not a directory, 1 when
// the object cannot be created).
int RunNeeded(const std::string& dir);
// Converts DIR: a progress bar on a terminal, then counts per table and times; exit 0 on success,
// 1 on failure with the reason on standard error.
int RunConvert(const std::string& dir);
// Compares the renamed old catalog of DIR with the new catalog; prints every difference; exit 0
// only when there is none.
int RunVerify(const std::string& dir);

}  // namespace veld::j2cb
