// Code pages: the system's default ANSI code page and narrow/wide (UTF-16) conversion in any
// Windows code page number, done with iconv. On this platform the default ANSI code page is UTF-8
// (65001) unless the environment variable VELD_ANSI_CODEPAGE names another number.
#pragma once

#include <string>

namespace veld::platform {

constexpr int kCodePageUtf8 = 65001;

// The default ANSI code page of the system (read from the environment on every call).
int defaultAnsiCodePage();

// The iconv name of a Windows code page number ("CP1252", "UTF-8", ...), empty when unknown.
std::string codePageName(int codePage);

// Converts narrow text in codePage to UTF-16. Invalid sequences are replaced by U+FFFD; false
// only when the code page is unknown to the converter.
bool narrowToWide(int codePage, const std::string& in, std::u16string* out);
// Converts UTF-16 to narrow text in codePage. Characters the code page cannot hold become '?';
// unpaired surrogates are replaced; false only when the code page is unknown.
bool wideToNarrow(int codePage, const std::u16string& in, std::string* out);

// Upper-cases n bytes in place the way the code-page-3 path of UPPER() does (ANSI letters,
// including the Latin-1 letters of code page 1252).
void charUpperAnsi(char* text, size_t n);

}  // namespace veld::platform
