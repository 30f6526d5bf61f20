// errno to SysError, in exactly one place, so that every caller above the OS layer sees the same
// error numbers for the same failures.
#include "platform/posix_error.h"

#include <sys/stat.h>

#include "platform/posix_path.h"

#include <cerrno>

namespace veld::platform {

namespace {

// True when the directory that would hold path exists.
bool parentExists(const std::string& path) {
  // The parent must exist as a directory once symbolic links are followed, so a parent that is a
  // plain file counts as missing.
  struct stat st;
  return ::stat(parentOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SysError posixError(int err, const std::string& path, PosixOp op) {
  switch (err) {
    case 0:
      return SysError::ok;
    case ENOENT:
      // For /data/db/a.log this gives fileNotFound when /data/db exists, and pathNotFound when it
      // does not.
      return parentExists(path) ? SysError::fileNotFound : SysError::pathNotFound;
    case ENOTDIR:
      return SysError::pathNotFound;
    case EMFILE:
    case ENFILE:
      return SysError::tooManyOpenFiles;
    case EACCES:
    case EAGAIN:
      // Only a byte-range lock reads these as a range held elsewhere; for every other kind of call
      // they mean permission refused.
      return op == PosixOp::lock ? SysError::lockViolation : SysError::accessDenied;
    case EPERM:
      return SysError::accessDenied;
    case EROFS:
      return SysError::writeProtect;
    // Quota and file-size limits are reported like a full disk, so callers handle all three the
    // same way.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return SysError::diskFull;
    case EEXIST:
      return op == PosixOp::directory ? SysError::alreadyExists : SysError::fileExists;
    case ENAMETOOLONG:
    case ELOOP:
      return SysError::invalidName;
    case EINVAL:
      // A bad name only for path and directory calls; io and lock calls get invalidParameter.
      return op == PosixOp::path || op == PosixOp::directory ? SysError::invalidName
                                                             : SysError::invalidParameter;
    case EOVERFLOW:
      return SysError::invalidParameter;
    case EISDIR:
      return SysError::directory;
    case EIO:
      return SysError::ioError;
    case EBADF:
      return SysError::invalidHandle;
    case ENOMEM:
      return SysError::notEnoughMemory;
    case EBUSY:
    case ETXTBSY:
      return SysError::sharingViolation;
    case EXDEV:
      return SysError::notSameDevice;
    case ENOLCK:
    case ENOSYS:
    case EOPNOTSUPP:
      return SysError::notSupported;
    // Any number not listed here becomes other.
    default:
      return SysError::other;
  }
}

}  // namespace veld::platform
