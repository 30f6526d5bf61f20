// Byte-range locks between handles of one process and of two processes: conflicts, adjacency,
// zero length, exact unlock, release on close, read handles, and the boundary of the reserved range.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_dir.h"

namespace veld::platform::test {
namespace {

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(env, path, "data");
    ASSERT_EQ(env->open(path, opts(Disposition::openExisting), &a), SysError::ok);
    ASSERT_EQ(env->open(path, opts(Disposition::openExisting), &b), SysError::ok);
  }
  Env* env = Env::posix();
  TempDir dir;
  std::string path = dir.file("t.dbf");
  std::unique_ptr<File> a, b;
};

TEST_F(LockTest, RangesBetweenTwoHandles) {
  ASSERT_EQ(a->lock(100, 10), SysError::ok);  // [100, 110)
  struct Case {
    uint64_t pos, len;
    SysError result;
  };
  const Case byB[] = {
      {100, 10, SysError::lockViolation}, {105, 1, SysError::lockViolation}, {90, 11, SysError::lockViolation},
      {109, 5, SysError::lockViolation},  {90, 10, SysError::ok},            {110, 5, SysError::ok},
      {105, 0, SysError::ok},  // zero length never conflicts
  };
  for (const Case& c : byB) {
    EXPECT_EQ(b->lock(c.pos, c.len), c.result) << c.pos << "+" << c.len;
    if (c.result == SysError::ok) {
      EXPECT_EQ(b->unlock(c.pos, c.len), SysError::ok);
    }
  }
  // The holder's own overlapping request is refused as well; unlock needs the exact range.
  EXPECT_EQ(a->lock(105, 20), SysError::lockViolation);
  EXPECT_EQ(a->unlock(100, 5), SysError::notLocked);
  EXPECT_EQ(b->unlock(100, 10), SysError::notLocked);
  EXPECT_EQ(a->unlock(100, 10), SysError::ok);
  EXPECT_EQ(a->unlock(100, 10), SysError::notLocked);
  EXPECT_EQ(b->lock(100, 10), SysError::ok);
}

TEST_F(LockTest, EngineRangesAndTheReservedBoundary) {
  // The ranges the engine uses: the whole record area above 1 GiB and single bytes near 2 GiB.
  EXPECT_EQ(a->lock(0x40000000, 0x3FFFFFFF), SysError::ok);
  EXPECT_EQ(b->lock(0x40000000 + 5, 1), SysError::lockViolation);
  EXPECT_EQ(b->lock(0x7FFFFFFE, 1), SysError::lockViolation);
  EXPECT_EQ(b->lock(0x7FFFFFFF, 1), SysError::ok);
  // High locks do not disturb the share bookkeeping above them.
  std::unique_ptr<File> c;
  EXPECT_EQ(a->lock(0x80000000, kReservedLockBase - 0x80000000), SysError::ok);
  EXPECT_EQ(env->open(path, opts(Disposition::openExisting), &c), SysError::ok);
  EXPECT_EQ(b->lock(kReservedLockBase - 1, 2), SysError::invalidParameter);
  EXPECT_EQ(b->lock(~0ull, 2), SysError::invalidParameter);
  EXPECT_EQ(b->unlock(kReservedLockBase, 1), SysError::invalidParameter);
}

TEST_F(LockTest, ClosingAHandleReleasesItsLocks) {
  ASSERT_EQ(a->lock(0, 4), SysError::ok);
  EXPECT_EQ(b->lock(0, 4), SysError::lockViolation);
  a.reset();
  EXPECT_EQ(b->lock(0, 4), SysError::ok);
}

TEST_F(LockTest, ReadHandlesLockExclusively) {
  std::unique_ptr<File> r1, r2;
  ASSERT_EQ(env->open(path, opts(Disposition::openExisting, Access::read), &r1), SysError::ok);
  ASSERT_EQ(env->open(path, opts(Disposition::openExisting, Access::read), &r2), SysError::ok);
  ASSERT_EQ(r1->lock(8, 8), SysError::ok);
  EXPECT_EQ(r2->lock(8, 8), SysError::lockViolation);
  EXPECT_EQ(a->lock(8, 8), SysError::lockViolation);
}

TEST_F(LockTest, AcrossProcesses) {
  ASSERT_EQ(a->lock(1000, 100), SysError::ok);
  auto childLock = [&](uint64_t pos, uint64_t len) {
    return inChild([&] {
      std::unique_ptr<File> f;
      if (Env::posix()->open(path, opts(Disposition::openExisting), &f) != SysError::ok) return 2;
      SysError e = f->lock(pos, len);
      return e == SysError::ok ? 0 : e == SysError::lockViolation ? 1 : 3;
    });
  };
  EXPECT_EQ(childLock(1050, 1), 1);
  EXPECT_EQ(childLock(1100, 10), 0);
  EXPECT_EQ(childLock(1050, 0), 0);
  ASSERT_EQ(a->unlock(1000, 100), SysError::ok);
  EXPECT_EQ(childLock(1050, 1), 0);
}

// An unprivileged user cannot open a file it may only read with a writable descriptor; its read
// handle still opens, shares and keeps other handles out of its locked ranges.
TEST_F(LockTest, ReadHandleOfAnUnprivilegedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(a->lock(0, 10), SysError::ok);
  int code = inChild([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 10;
    std::unique_ptr<File> f;
    if (Env::posix()->open(path, opts(Disposition::openExisting), &f) != SysError::accessDenied) return 11;
    if (Env::posix()->open(path, opts(Disposition::openExisting, Access::read), &f) != SysError::ok) return 12;
    if (f->lock(5, 1) != SysError::lockViolation) return 13;
    if (f->lock(20, 5) != SysError::ok) return 14;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(b->lock(20, 5), SysError::ok);  // the child's lock went with it
}

}  // namespace
}  // namespace veld::platform::test
