// Share-mode emulation with open-file-description locks. The marks are shared locks on four bytes
// at kShareBase; a test for a mark is an F_OFD_GETLK for an exclusive lock, which conflicts with the
// shared locks of every other open file description but never with the tester's own.
#include "platform/share_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace veld::platform {

namespace {

constexpr off_t kShareBase = static_cast<off_t>(kReservedLockBase + 0x100);
constexpr off_t kReaderMark = kShareBase + 0;     // handle reads
constexpr off_t kWriterMark = kShareBase + 1;     // handle writes
constexpr off_t kDenyReadMark = kShareBase + 2;   // handle lets nobody else read
constexpr off_t kDenyWriteMark = kShareBase + 3;  // handle lets nobody else write

// Opens of one process are serialised so that two threads opening the same file never both fail
// (between processes, two truly simultaneous conflicting opens may both fail, never both pass).
std::mutex& openMutex() {
  static std::mutex m;
  return m;
}

bool unsupported(int err) { return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS; }

// 0 on success, else errno.
int mark(int fd, off_t byte) { return ofdLock(fd, F_OFD_SETLK, F_RDLCK, byte, 1); }

// 1 when another open file description holds a mark on byte, 0 when none does, -errno on failure.
int markedElsewhere(int fd, off_t byte) {
  short held = F_UNLCK;
  int err = ofdLock(fd, F_OFD_GETLK, F_WRLCK, byte, 1, &held);
  if (err != 0) return -err;
  return held == F_UNLCK ? 0 : 1;
}

}  // namespace

int ofdLock(int fd, int cmd, short type, uint64_t start, uint64_t len, short* held) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(len);
  if (::fcntl(fd, cmd, &fl) != 0) return errno;
  if (held) *held = fl.l_type;
  return 0;
}

SysError acquireShare(int fd, Access access, ShareMode share) {
  if (access == Access::none) return SysError::ok;
  const bool writes = access == Access::readWrite;
  const bool deniesRead = share == ShareMode::exclusive;
  const bool deniesWrite = share != ShareMode::denyNone;

  std::lock_guard<std::mutex> guard(openMutex());
  // Own marks first, tests second: of two racing openers at least one sees the other.
  off_t marks[4];
  int nMarks = 0;
  marks[nMarks++] = kReaderMark;
  if (writes) marks[nMarks++] = kWriterMark;
  if (deniesRead) marks[nMarks++] = kDenyReadMark;
  if (deniesWrite) marks[nMarks++] = kDenyWriteMark;
  for (int i = 0; i < nMarks; i++) {
    int err = mark(fd, marks[i]);
    if (err == 0) continue;
    if (unsupported(err)) return SysError::ok;
    return SysError::sharingViolation;  // someone holds an exclusive lock on the mark
  }

  off_t tests[4];
  int nTests = 0;
  tests[nTests++] = kDenyReadMark;  // every handle here reads
  if (writes) tests[nTests++] = kDenyWriteMark;
  if (deniesRead) tests[nTests++] = kReaderMark;
  if (deniesWrite) tests[nTests++] = kWriterMark;
  for (int i = 0; i < nTests; i++) {
    int held = markedElsewhere(fd, tests[i]);
    if (held < 0 && unsupported(-held)) return SysError::ok;
    if (held != 0) return SysError::sharingViolation;
  }
  return SysError::ok;
}

SysError checkNotOpen(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SysError::ok;
  struct stat st;
  int held = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) held = markedElsewhere(fd, kReaderMark);
  ::close(fd);
  return held > 0 ? SysError::sharingViolation : SysError::ok;
}

}  // namespace veld::platform
