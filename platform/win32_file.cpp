// Reads, writes, length, flush and byte-range locks of one open file on the Win32 API: positioned
// I/O through an OVERLAPPED offset on a synchronous handle, LockFileEx exclusive locks that fail at
// once instead of waiting.
#include "platform/win32_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/win32_error.h"

namespace veld::platform {

namespace {

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(INT64_MAX);
constexpr size_t kMaxPiece = 1u << 30;  // one ReadFile or WriteFile call moves at most this much

bool rangeFits(uint64_t pos, uint64_t n, uint64_t limit) { return pos <= limit && n <= limit - pos; }

OVERLAPPED at(uint64_t pos) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(pos);
  o.OffsetHigh = static_cast<DWORD>(pos >> 32);
  return o;
}

}  // namespace

Win32File::Win32File(void* handle, std::string path, Access access)
    : handle_(handle), path_(std::move(path)), access_(access) {}

Win32File::~Win32File() { CloseHandle(handle_); }

SysError Win32File::read(uint64_t pos, void* buf, size_t n, size_t* got) {
  *got = 0;
  if (access_ == Access::none) return SysError::accessDenied;
  if (n == 0) return SysError::ok;
  if (buf == nullptr || pos > kMaxOffset) return SysError::invalidParameter;
  char* p = static_cast<char*>(buf);
  while (*got < n) {
    OVERLAPPED o = at(pos + *got);
    DWORD piece = static_cast<DWORD>(std::min(n - *got, kMaxPiece)), r = 0;
    if (!ReadFile(handle_, p + *got, piece, &r, &o)) {
      DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF) break;
      return win32Error(err);
    }
    if (r == 0) break;  // end of file
    *got += r;
  }
  return SysError::ok;
}

SysError Win32File::write(uint64_t pos, const void* buf, size_t n) {
  if (access_ != Access::readWrite) return SysError::accessDenied;
  if (n == 0) return SysError::ok;
  if (buf == nullptr || !rangeFits(pos, n, kMaxOffset)) return SysError::invalidParameter;
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    OVERLAPPED o = at(pos + done);
    DWORD piece = static_cast<DWORD>(std::min(n - done, kMaxPiece)), w = 0;
    if (!WriteFile(handle_, p + done, piece, &w, &o)) return lastWin32Error();
    if (w == 0) return SysError::diskFull;
    done += w;
  }
  return SysError::ok;
}

SysError Win32File::length(uint64_t* len) {
  *len = 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_, &size)) return lastWin32Error();
  *len = static_cast<uint64_t>(size.QuadPart);
  return SysError::ok;
}

SysError Win32File::setLength(uint64_t len) {
  if (access_ != Access::readWrite) return SysError::accessDenied;
  if (len > kMaxOffset) return SysError::invalidParameter;
  FILE_END_OF_FILE_INFO info;
  info.EndOfFile.QuadPart = static_cast<LONGLONG>(len);
  if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &info, sizeof info)) return lastWin32Error();
  return SysError::ok;
}

SysError Win32File::flush() {
  if (access_ != Access::readWrite) return SysError::ok;  // nothing of ours to write out
  if (!FlushFileBuffers(handle_)) return lastWin32Error();
  return SysError::ok;
}

SysError Win32File::lock(uint64_t pos, uint64_t len) {
  if (len == 0) return SysError::ok;
  if (!rangeFits(pos, len, kReservedLockBase)) return SysError::invalidParameter;
  if (access_ == Access::none) return SysError::accessDenied;
  std::lock_guard<std::mutex> guard(locksMutex_);
  for (const auto& [p, l] : locks_) {
    if (pos < p + l && p < pos + len) return SysError::lockViolation;
  }
  OVERLAPPED o = at(pos);
  if (!LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(len),
                  static_cast<DWORD>(len >> 32), &o)) {
    DWORD err = GetLastError();
    return err == ERROR_IO_PENDING ? SysError::lockViolation : win32Error(err);
  }
  locks_.emplace_back(pos, len);
  return SysError::ok;
}

SysError Win32File::unlock(uint64_t pos, uint64_t len) {
  if (len == 0) return SysError::ok;
  if (!rangeFits(pos, len, kReservedLockBase)) return SysError::invalidParameter;
  std::lock_guard<std::mutex> guard(locksMutex_);
  auto it = std::find(locks_.begin(), locks_.end(), std::make_pair(pos, len));
  if (it == locks_.end()) return SysError::notLocked;
  OVERLAPPED o = at(pos);
  if (!UnlockFileEx(handle_, 0, static_cast<DWORD>(len), static_cast<DWORD>(len >> 32), &o)) return lastWin32Error();
  locks_.erase(it);
  return SysError::ok;
}

}  // namespace veld::platform
