// Short texts of the OS layer's error numbers, for messages and logs.
#include "platform/env.h"

namespace veld::platform {

const char* sysErrorText(SysError e) {
  switch (e) {
    case SysError::ok: return "no error";
    case SysError::fileNotFound: return "file not found";
    case SysError::pathNotFound: return "path not found";
    case SysError::tooManyOpenFiles: return "too many open files";
    case SysError::accessDenied: return "access denied";
    case SysError::invalidHandle: return "invalid handle";
    case SysError::notEnoughMemory: return "not enough memory";
    case SysError::invalidDrive: return "invalid drive";
    case SysError::notSameDevice: return "not the same device";
    case SysError::writeProtect: return "write protected";
    case SysError::sharingViolation: return "sharing violation";
    case SysError::lockViolation: return "lock violation";
    case SysError::handleDiskFull: return "disk full (handle)";
    case SysError::notSupported: return "not supported";
    case SysError::fileExists: return "file exists";
    case SysError::invalidParameter: return "invalid parameter";
    case SysError::diskFull: return "disk full";
    case SysError::invalidName: return "invalid name";
    case SysError::notLocked: return "range not locked";
    case SysError::alreadyExists: return "already exists";
    case SysError::directory: return "is a directory";
    case SysError::ioError: return "i/o error";
    case SysError::other: return "system error";
  }
  return "unknown system error";
}

}  // namespace veld::platform
