// Byte-range locks: free cases without a system call, lockAttempts against another process's lock
// with lockDelay waits between attempts, and unlock.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/file4/file4_fixture.h"

namespace {

TEST_F(File4Test, ZeroLengthAndExclusiveLocksNeedNoSystemCall) {
  CountingEnv env;
  veld::platform::ScopedEnv scope(&env);
  const std::string p = path("lock.dbf");
  put(p, "0123456789");
  struct Case {
    unsigned char accessMode;
    uint64_t len;
  };
  const Case cases[] = {{OPEN4_DENY_NONE, 0}, {OPEN4_DENY_RW, 10}, {OPEN4_DENY_RW, 0}};
  for (const Case& c : cases) {
    c4.accessMode = c.accessMode;
    FILE4 f;
    ASSERT_EQ(file4open(&f, &c4, p.c_str(), 0), 0);
    env.locks = 0;
    EXPECT_EQ(file4lock(&f, 3, c.len), 0);
    EXPECT_EQ(file4unlock(&f, 3, c.len), 0);
    EXPECT_EQ(env.locks.load(), 0) << int(c.accessMode) << " " << c.len;
    file4close(&f);
  }
  c4.accessMode = OPEN4_DENY_NONE;
  FILE4 f;
  ASSERT_EQ(file4open(&f, &c4, p.c_str(), 0), 0);
  EXPECT_EQ(file4lock(&f, 3, 4), 0);
  EXPECT_EQ(file4unlock(&f, 3, 4), 0);
  EXPECT_EQ(env.locks.load(), 2);
  file4close(&f);
}

#ifdef _WIN32
// Holds a lock on [pos, pos+len) of path through a handle of its own: byte-range locks belong to a
// handle on Windows, so the engine's handle meets this one as it would another process's.
class LockHolder {
 public:
  LockHolder(const std::string& path, uint64_t pos, uint64_t len) : pos_(pos), len_(len) {
    handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(pos);
    held_ = handle_ != INVALID_HANDLE_VALUE &&
            LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(len), 0, &o);
  }
  ~LockHolder() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(pos_);
    if (held_) UnlockFileEx(handle_, 0, static_cast<DWORD>(len_), 0, &o);
    CloseHandle(handle_);
  }
  bool held() const { return held_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  uint64_t pos_, len_;
  bool held_ = false;
};
#else
// Holds a lock on [pos, pos+len) of path in a child process until told to let go.
class LockHolder {
 public:
  LockHolder(const std::string& path, off_t pos, off_t len) {
    if (pipe(toChild_) != 0 || pipe(fromChild_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Only system calls from here on: the parent has threads.
      int fd = ::open(path.c_str(), O_RDWR);
      struct flock fl = {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = pos;
      fl.l_len = len;
      char ok = (fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0) ? '1' : '0';
      if (write(fromChild_[1], &ok, 1) != 1) _exit(2);
      char done;
      if (read(toChild_[0], &done, 1) < 0) _exit(3);
      _exit(0);
    }
    char ok = '0';
    if (read(fromChild_[0], &ok, 1) == 1) held_ = ok == '1';
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    char done = 'x';
    if (write(toChild_[1], &done, 1) != 1) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    for (int fd : {toChild_[0], toChild_[1], fromChild_[0], fromChild_[1]}) close(fd);
  }
  bool held() const { return held_; }

 private:
  int toChild_[2] = {-1, -1}, fromChild_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};
#endif

TEST_F(File4Test, LockHeldByAnotherProcessGivesFiftyAfterTheAttempts) {
  CountingEnv env;
  veld::platform::ScopedEnv scope(&env);
  const std::string p = path("held.dbf");
  put(p, std::string(100, 'x'));
  FILE4 f;
  ASSERT_EQ(file4open(&f, &c4, p.c_str(), 0), 0);
  {
    LockHolder holder(p, 10, 20);
    ASSERT_TRUE(holder.held());
    struct Case {
      int attempts;
      int sleeps;
    };
    for (const Case& c : {Case{3, 2}, Case{0, 0}, Case{1, 0}}) {
      c4.lockAttempts = c.attempts;
      c4.lockDelay = 7;
      env.sleeps = 0;
      env.sleptMs = 0;
      EXPECT_EQ(file4lock(&f, 15, 2), R4_LOCKED) << c.attempts;
      EXPECT_EQ(env.sleeps.load(), c.sleeps) << c.attempts;
      EXPECT_EQ(env.sleptMs.load(), 70u * c.sleeps);
      EXPECT_EQ(c4.errorCode, 0);
    }
    EXPECT_EQ(file4lock(&f, 40, 5), 0);  // a range nobody holds
    EXPECT_EQ(file4unlock(&f, 40, 5), 0);
  }
  EXPECT_EQ(file4lock(&f, 15, 2), 0);  // free once the other process let go
  EXPECT_EQ(file4unlock(&f, 15, 2), 0);
  file4close(&f);
}

}  // namespace
