// The file half of the Win32 Env: CreateFileW with dispositions, access and share modes (others
// never get delete sharing, so an open file cannot be removed or replaced), the read-only
// attribute, remove, rename, copy, existence, free space and directories.
#include "platform/win32_env.h"

#include <windows.h>

#include "platform/file_copy.h"
#include "platform/posix_path.h"
#include "platform/win32_error.h"
#include "platform/win32_file.h"
#include "platform/win32_path.h"

namespace veld::platform {

namespace {

DWORD desiredAccess(Access access) {
  switch (access) {
    case Access::none: return 0;
    case Access::read: return GENERIC_READ;
    case Access::readWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return 0;
}

DWORD shareFlags(const OpenOptions& o) {
  // A handle for an existence test takes no part in sharing.
  if (o.access == Access::none) return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  switch (o.share) {
    case ShareMode::denyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case ShareMode::exclusive: return 0;
    case ShareMode::denyWrite: return FILE_SHARE_READ;
  }
  return 0;
}

DWORD creation(Disposition d) {
  switch (d) {
    case Disposition::createNew: return CREATE_NEW;
    case Disposition::createAlways: return OPEN_ALWAYS;  // truncated once open, keeping attributes
    case Disposition::openExisting: return OPEN_EXISTING;
  }
  return OPEN_EXISTING;
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(widePath(path).c_str()); }

}  // namespace

SysError Win32Env::open(const std::string& path, const OpenOptions& options, std::unique_ptr<File>* out) {
  out->reset();
  if (path.empty()) return SysError::pathNotFound;
  const std::string native = nativePath(path);
  if (options.disposition != Disposition::openExisting && isBadFileName(native)) return SysError::invalidName;
  DWORD attrs = attributesOf(native);
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return SysError::directory;
  DWORD access = desiredAccess(options.access);
  if (options.disposition == Disposition::createAlways) access |= GENERIC_WRITE;
  DWORD flags = FILE_ATTRIBUTE_NORMAL | (options.writeThrough ? FILE_FLAG_WRITE_THROUGH : 0);
  HANDLE h = CreateFileW(widePath(native).c_str(), access, shareFlags(options), nullptr,
                         creation(options.disposition), flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastWin32Error();
  if (options.disposition == Disposition::createAlways && !SetEndOfFile(h)) {
    SysError e = lastWin32Error();
    CloseHandle(h);
    return e;
  }
  out->reset(new Win32File(h, path, options.access));
  return SysError::ok;
}

SysError Win32Env::remove(const std::string& path) {
  if (!DeleteFileW(widePath(path).c_str())) return lastWin32Error();
  return SysError::ok;
}

SysError Win32Env::rename(const std::string& from, const std::string& to) {
  if (!MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return lastWin32Error();
  return SysError::ok;
}

SysError Win32Env::copy(const std::string& from, const std::string& to, bool overwrite) {
  return copyThroughEnv(*this, from, to, overwrite);
}

bool Win32Env::exists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

SysError Win32Env::isReadOnly(const std::string& path, bool* readOnly) {
  *readOnly = false;
  DWORD attrs = attributesOf(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return lastWin32Error();
  *readOnly = (attrs & FILE_ATTRIBUTE_READONLY) != 0;
  return SysError::ok;
}

SysError Win32Env::setReadOnly(const std::string& path, bool readOnly) {
  DWORD attrs = attributesOf(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return lastWin32Error();
  attrs = readOnly ? attrs | FILE_ATTRIBUTE_READONLY : attrs & ~DWORD{FILE_ATTRIBUTE_READONLY};
  if (attrs == 0) attrs = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesW(widePath(path).c_str(), attrs)) return lastWin32Error();
  return SysError::ok;
}

SysError Win32Env::freeDiskSpace(const std::string& path, uint64_t* bytes) {
  *bytes = 0;
  std::string dir = path.empty() ? std::string(".") : nativePath(path);
  DWORD attrs = attributesOf(dir);
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) dir = parentOf(dir);
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(widePath(dir + "/").c_str(), &available, nullptr, nullptr)) return lastWin32Error();
  *bytes = available.QuadPart;
  return SysError::ok;
}

SysError Win32Env::createDirectory(const std::string& path) {
  if (!CreateDirectoryW(widePath(path).c_str(), nullptr)) return lastWin32Error();
  return SysError::ok;
}

}  // namespace veld::platform
