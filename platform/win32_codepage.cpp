// Code pages on the Win32 API: the default ANSI code page is the system's (GetACP) unless the
// environment variable VELD_ANSI_CODEPAGE names another installed one; conversions go through
// MultiByteToWideChar and WideCharToMultiByte.
#include <windows.h>

#include <cstdlib>

#include "platform/codepage.h"

namespace veld::platform {

namespace {

int resolve(int codePage) { return codePage == 0 || codePage == 3 ? defaultAnsiCodePage() : codePage; }

// Code pages whose converters take neither a default character nor the "used default" flag.
bool takesNoDefault(int codePage) {
  return codePage == 65000 || codePage == 65001 || codePage == 54936 || codePage == 42 ||
         (codePage >= 50220 && codePage <= 50229) || (codePage >= 57002 && codePage <= 57011);
}

}  // namespace

int defaultAnsiCodePage() {
  const char* v = std::getenv("VELD_ANSI_CODEPAGE");
  if (v != nullptr && *v != '\0') {
    char* end = nullptr;
    long cp = std::strtol(v, &end, 10);
    if (*end == '\0' && cp > 0 && cp <= 65535 && IsValidCodePage(static_cast<UINT>(cp))) return static_cast<int>(cp);
  }
  return static_cast<int>(GetACP());
}

std::string codePageName(int codePage) {
  if (codePage <= 0 || codePage > 65535) return std::string();
  if (codePage == 1200 || codePage == 1201 || IsValidCodePage(static_cast<UINT>(codePage))) {
    return codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
  }
  return std::string();
}

bool narrowToWide(int codePage, const std::string& in, std::u16string* out) {
  out->clear();
  const UINT cp = static_cast<UINT>(resolve(codePage));
  if (!IsValidCodePage(cp)) return false;
  if (in.empty()) return true;
  const int inLen = static_cast<int>(in.size());
  int n = MultiByteToWideChar(cp, 0, in.data(), inLen, nullptr, 0);
  if (n <= 0) return GetLastError() != ERROR_INVALID_PARAMETER;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, in.data(), inLen, wide.data(), n);
  out->assign(wide.begin(), wide.end());
  return true;
}

bool wideToNarrow(int codePage, const std::u16string& in, std::string* out) {
  out->clear();
  const UINT cp = static_cast<UINT>(resolve(codePage));
  if (!IsValidCodePage(cp)) return false;
  if (in.empty()) return true;
  std::wstring wide(in.begin(), in.end());
  const int inLen = static_cast<int>(wide.size());
  const char* fallback = takesNoDefault(static_cast<int>(cp)) ? nullptr : "?";
  int n = WideCharToMultiByte(cp, 0, wide.data(), inLen, nullptr, 0, fallback, nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  WideCharToMultiByte(cp, 0, wide.data(), inLen, out->data(), n, fallback, nullptr);
  return true;
}

}  // namespace veld::platform
