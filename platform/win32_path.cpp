// UTF-8 to UTF-16 and back for the paths and texts the Win32 Env hands to the system.
#include "platform/win32_path.h"

#include <windows.h>

#include <algorithm>

namespace veld::platform {

std::wstring widePath(const std::string& path) {
  std::wstring out;
  if (path.empty()) return out;
  int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), n);
  std::replace(out.begin(), out.end(), L'/', L'\\');
  return out;
}

std::string utf8Of(const wchar_t* text, int n) {
  std::string out;
  if (text == nullptr || n == 0) return out;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, n, nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, text, n, out.data(), bytes, nullptr, nullptr);
  if (n < 0 && !out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

}  // namespace veld::platform
