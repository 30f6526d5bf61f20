// Path and text handling of the Win32 Env: paths arrive as UTF-8 with either separator and go to
// the wide (UTF-16) calls of the system with backslashes; wide results come back as UTF-8.
#pragma once

#include <string>

namespace veld::platform {

// path as a wide string for CreateFileW and its kin, every slash turned into a backslash.
std::wstring widePath(const std::string& path);

// UTF-8 of n wide characters (n < 0: up to the terminating zero).
std::string utf8Of(const wchar_t* text, int n = -1);

}  // namespace veld::platform
