// The file half of the POSIX Env: open with dispositions, access and emulated share modes, the
// read-only attribute (the owner's write permission bit), remove, rename, copy, existence, free
// space and directories. Paths arrive with either separator; errors leave through posixError.
#include "platform/posix_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_copy.h"
#include "platform/posix_error.h"
#include "platform/posix_file.h"
#include "platform/posix_path.h"
#include "platform/share_lock.h"

namespace veld::platform {

namespace {

int openRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The descriptor for a handle of this access. A read handle gets a writable descriptor when the
// system allows one, so that its byte-range locks can be exclusive; the handle itself never writes.
int openDescriptor(const std::string& path, Access access, int flags) {
  if (access == Access::none) {
    bool creates = (flags & O_CREAT) != 0;
    return creates ? openRetrying(path, flags | O_RDONLY) : openRetrying(path, O_PATH | O_CLOEXEC);
  }
  int fd = openRetrying(path, flags | O_RDWR);
  if (fd < 0 && access == Access::read &&
      (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
    fd = openRetrying(path, flags | O_RDONLY);
  }
  return fd;
}

bool attributeReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// fileNotFound, accessDenied (read-only attribute) or ok for a path about to be replaced or removed.
SysError checkReplaceable(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return SysError::fileNotFound;
  if (S_ISREG(st.st_mode) && attributeReadOnly(st)) return SysError::accessDenied;
  return checkNotOpen(path);
}

}  // namespace

SysError PosixEnv::open(const std::string& path, const OpenOptions& options, std::unique_ptr<File>* out) {
  out->reset();
  const std::string native = nativePath(path);
  if (native.empty()) return SysError::pathNotFound;
  const bool creates = options.disposition != Disposition::openExisting;
  if (creates && isBadFileName(native)) return SysError::invalidName;

  int flags = O_CLOEXEC | O_NONBLOCK;  // O_NONBLOCK: never hang on a fifo; cleared below
  if (options.writeThrough) flags |= O_DSYNC;
  if (options.disposition == Disposition::createNew) flags |= O_CREAT | O_EXCL;
  if (options.disposition == Disposition::createAlways) flags |= O_CREAT;

  int fd = openDescriptor(native, options.access, flags);
  if (fd < 0) return posixError(errno, native, PosixOp::path);
  auto fail = [fd](SysError e) {
    ::close(fd);
    return e;
  };

  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(posixError(errno, native, PosixOp::io));
  if (S_ISDIR(st.st_mode)) return fail(SysError::directory);
  if (!S_ISREG(st.st_mode)) return fail(SysError::accessDenied);
  if (options.access != Access::none) {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return fail(posixError(errno, native, PosixOp::io));
  }
  // The attribute decides, not the permission check (which does not apply to a privileged user).
  bool wantsWrite = options.access == Access::readWrite || options.disposition == Disposition::createAlways;
  if (wantsWrite && options.disposition != Disposition::createNew && attributeReadOnly(st)) {
    return fail(SysError::accessDenied);
  }

  SysError e = acquireShare(fd, options.access, options.share);
  if (e != SysError::ok) return fail(e);

  // Truncate only once the share check has passed, so that a refused create leaves the file alone.
  if (options.disposition == Disposition::createAlways && st.st_size > 0) {
    while (::ftruncate(fd, 0) != 0) {
      if (errno == EINTR) continue;
      return fail(errno == EBADF || errno == EINVAL ? SysError::accessDenied : posixError(errno, native, PosixOp::io));
    }
  }
  out->reset(new PosixFile(fd, path, options.access));
  return SysError::ok;
}

SysError PosixEnv::remove(const std::string& path) {
  const std::string native = nativePath(path);
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0) return posixError(errno, native, PosixOp::path);
  SysError e = checkReplaceable(native);
  if (e != SysError::ok) return e;
  if (::unlink(native.c_str()) != 0) return posixError(errno, native, PosixOp::path);
  return SysError::ok;
}

SysError PosixEnv::rename(const std::string& from, const std::string& to) {
  const std::string src = nativePath(from), dst = nativePath(to);
  struct stat st;
  if (::lstat(src.c_str(), &st) != 0) return posixError(errno, src, PosixOp::path);
  SysError e = checkNotOpen(src);
  if (e != SysError::ok) return e;
  if (::lstat(dst.c_str(), &st) == 0) {
    e = checkReplaceable(dst);
    if (e != SysError::ok) return e;
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) return posixError(errno, dst, PosixOp::path);
  return SysError::ok;
}

SysError PosixEnv::copy(const std::string& from, const std::string& to, bool overwrite) {
  return copyThroughEnv(*this, from, to, overwrite);
}

bool PosixEnv::exists(const std::string& path) {
  struct stat st;
  return ::stat(nativePath(path).c_str(), &st) == 0;
}

SysError PosixEnv::isReadOnly(const std::string& path, bool* readOnly) {
  *readOnly = false;
  const std::string native = nativePath(path);
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return posixError(errno, native, PosixOp::path);
  *readOnly = attributeReadOnly(st);
  return SysError::ok;
}

SysError PosixEnv::setReadOnly(const std::string& path, bool readOnly) {
  const std::string native = nativePath(path);
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return posixError(errno, native, PosixOp::path);
  mode_t mode = st.st_mode & 07777;
  mode = readOnly ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
  if (::chmod(native.c_str(), mode) != 0) return posixError(errno, native, PosixOp::path);
  return SysError::ok;
}

SysError PosixEnv::freeDiskSpace(const std::string& path, uint64_t* bytes) {
  *bytes = 0;
  const std::string native = path.empty() ? std::string(".") : nativePath(path);
  struct statvfs vfs;
  if (::statvfs(native.c_str(), &vfs) != 0) {
    // A file that does not exist yet: the space of the directory that would hold it.
    if (errno != ENOENT || ::statvfs(parentOf(native).c_str(), &vfs) != 0) {
      return posixError(errno, native, PosixOp::path);
    }
  }
  *bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return SysError::ok;
}

SysError PosixEnv::createDirectory(const std::string& path) {
  const std::string native = nativePath(path);
  if (::mkdir(native.c_str(), 0777) != 0) return posixError(errno, native, PosixOp::directory);
  return SysError::ok;
}

}  // namespace veld::platform
