// The clock and process half of the Win32 Env: GetTickCount, GetLocalTime, Sleep, the physical
// memory available, the current directory and the environment (as UTF-8).
#include <windows.h>

#include <vector>

#include "platform/win32_env.h"
#include "platform/win32_path.h"

namespace veld::platform {

uint32_t Win32Env::tickCount() { return GetTickCount(); }

LocalTime Win32Env::localTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.millisecond = st.wMilliseconds;
  t.dayOfWeek = st.wDayOfWeek;
  return t;
}

void Win32Env::sleepMs(uint32_t ms) { Sleep(ms); }

uint64_t Win32Env::physicalMemoryAvailable() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

std::string Win32Env::currentDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::vector<wchar_t> buf(n + 1);
  n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
  return utf8Of(buf.data(), static_cast<int>(n));
}

std::string Win32Env::getenv(const std::string& name) {
  std::wstring wide = widePath(name);
  DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (n == 0) return std::string();
  std::vector<wchar_t> buf(n);
  n = GetEnvironmentVariableW(wide.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
  return utf8Of(buf.data(), static_cast<int>(n));
}

}  // namespace veld::platform
