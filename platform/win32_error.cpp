// Win32 error numbers to SysError: the numbers the file layer knows pass through, their close
// relatives join them, everything else is other.
#include "platform/win32_error.h"

#include <windows.h>

namespace veld::platform {

SysError win32Error(uint32_t err) {
  switch (err) {
    case ERROR_SUCCESS: return SysError::ok;
    case ERROR_FILE_NOT_FOUND: return SysError::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH: return SysError::pathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return SysError::tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_DIR_NOT_EMPTY: return SysError::accessDenied;
    case ERROR_INVALID_HANDLE: return SysError::invalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return SysError::notEnoughMemory;
    case ERROR_INVALID_DRIVE: return SysError::invalidDrive;
    case ERROR_NOT_SAME_DEVICE: return SysError::notSameDevice;
    case ERROR_WRITE_PROTECT: return SysError::writeProtect;
    case ERROR_SHARING_VIOLATION: return SysError::sharingViolation;
    case ERROR_LOCK_VIOLATION: return SysError::lockViolation;
    case ERROR_HANDLE_DISK_FULL: return SysError::handleDiskFull;
    case ERROR_NOT_SUPPORTED: return SysError::notSupported;
    case ERROR_FILE_EXISTS: return SysError::fileExists;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK: return SysError::invalidParameter;
    case ERROR_DISK_FULL: return SysError::diskFull;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return SysError::invalidName;
    case ERROR_NOT_LOCKED: return SysError::notLocked;
    case ERROR_ALREADY_EXISTS: return SysError::alreadyExists;
    case ERROR_DIRECTORY: return SysError::directory;
    case ERROR_IO_DEVICE:
    case ERROR_CRC: return SysError::ioError;
    default: return SysError::other;
  }
}

SysError lastWin32Error() { return win32Error(GetLastError()); }

}  // namespace veld::platform
