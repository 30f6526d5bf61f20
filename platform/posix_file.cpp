// Reads, writes, length, flush and byte-range locks of one open file on POSIX. Byte-range locks
// are exclusive open-file-description locks, which separate two handles of one process as well as
// handles of different processes.
#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/posix_error.h"
#include "platform/share_lock.h"

namespace veld::platform {

namespace {

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(INT64_MAX);

// True when [pos, pos + n) fits in a file offset.
bool rangeFits(uint64_t pos, uint64_t n, uint64_t limit) { return pos <= limit && n <= limit - pos; }

}  // namespace

PosixFile::PosixFile(int fd, std::string path, Access access)
    : fd_(fd), path_(std::move(path)), access_(access) {}

PosixFile::~PosixFile() { ::close(fd_); }

SysError PosixFile::read(uint64_t pos, void* buf, size_t n, size_t* got) {
  *got = 0;
  if (access_ == Access::none) return SysError::accessDenied;
  if (n == 0) return SysError::ok;
  if (buf == nullptr || pos > kMaxOffset) return SysError::invalidParameter;
  char* p = static_cast<char*>(buf);
  while (*got < n) {
    uint64_t at = pos + *got;
    if (at > kMaxOffset) break;
    ssize_t r = ::pread(fd_, p + *got, n - *got, static_cast<off_t>(at));
    if (r < 0) {
      if (errno == EINTR) continue;
      return posixError(errno, path_, PosixOp::io);
    }
    if (r == 0) break;  // end of file
    *got += static_cast<size_t>(r);
  }
  return SysError::ok;
}

SysError PosixFile::write(uint64_t pos, const void* buf, size_t n) {
  if (access_ != Access::readWrite) return SysError::accessDenied;
  if (n == 0) return SysError::ok;
  if (buf == nullptr || !rangeFits(pos, n, kMaxOffset)) return SysError::invalidParameter;
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return posixError(errno, path_, PosixOp::io);
    }
    if (r == 0) return SysError::diskFull;
    done += static_cast<size_t>(r);
  }
  return SysError::ok;
}

void PosixFile::startWriteback(uint64_t pos, uint64_t len) {
  if (len == 0 || !rangeFits(pos, len, kMaxOffset)) return;
  // Only a hint: a file system without it leaves the bytes to the next flush.
  (void)::sync_file_range(fd_, static_cast<off_t>(pos), static_cast<off_t>(len), SYNC_FILE_RANGE_WRITE);
}

SysError PosixFile::length(uint64_t* len) {
  *len = 0;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return posixError(errno, path_, PosixOp::io);
  *len = static_cast<uint64_t>(st.st_size);
  return SysError::ok;
}

SysError PosixFile::setLength(uint64_t len) {
  if (access_ != Access::readWrite) return SysError::accessDenied;
  if (len > kMaxOffset) return SysError::invalidParameter;
  while (::ftruncate(fd_, static_cast<off_t>(len)) != 0) {
    if (errno != EINTR) return posixError(errno, path_, PosixOp::io);
  }
  return SysError::ok;
}

SysError PosixFile::flush() {
  if (access_ != Access::readWrite) return SysError::ok;  // nothing of ours to write out
  while (::fdatasync(fd_) != 0) {
    if (errno != EINTR) return posixError(errno, path_, PosixOp::io);
  }
  return SysError::ok;
}

SysError PosixFile::rangeLock(short type, uint64_t pos, uint64_t len) {
  int err = ofdLock(fd_, F_OFD_SETLK, type, pos, len);
  if (err == EBADF && type == F_WRLCK) {
    // A read handle whose descriptor could only be opened for reading: a shared lock still keeps
    // out every writer's lock.
    err = ofdLock(fd_, F_OFD_SETLK, F_RDLCK, pos, len);
  }
  return err == 0 ? SysError::ok : posixError(err, path_, PosixOp::lock);
}

SysError PosixFile::lock(uint64_t pos, uint64_t len) {
  if (len == 0) return SysError::ok;
  if (!rangeFits(pos, len, kReservedLockBase)) return SysError::invalidParameter;
  if (access_ == Access::none) return SysError::accessDenied;
  std::lock_guard<std::mutex> guard(locksMutex_);
  for (const auto& [p, l] : locks_) {
    if (pos < p + l && p < pos + len) return SysError::lockViolation;
  }
  SysError e = rangeLock(F_WRLCK, pos, len);
  if (e == SysError::ok) locks_.emplace_back(pos, len);
  return e;
}

SysError PosixFile::unlock(uint64_t pos, uint64_t len) {
  if (len == 0) return SysError::ok;
  if (!rangeFits(pos, len, kReservedLockBase)) return SysError::invalidParameter;
  std::lock_guard<std::mutex> guard(locksMutex_);
  auto it = std::find(locks_.begin(), locks_.end(), std::make_pair(pos, len));
  if (it == locks_.end()) return SysError::notLocked;
  SysError e = rangeLock(F_UNLCK, pos, len);
  if (e == SysError::ok) locks_.erase(it);
  return e;
}

}  // namespace veld::platform
