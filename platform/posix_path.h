// Path handling of the POSIX Env: backslashes as separators, and the names a file may not be
// created under.
#pragma once

#include <string>

namespace veld::platform {

// path with every backslash turned into a slash.
std::string nativePath(const std::string& path);

// True when the last component of path holds a character a file name may not contain
// (< > " | ? * or a control character), or is empty.
bool isBadFileName(const std::string& path);

// The directory part of path ("." for a bare name, "/" for a name in the root).
std::string parentOf(const std::string& path);

}  // namespace veld::platform
