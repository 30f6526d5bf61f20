// The fault-injecting Env: the N-th operation of a kind fails once or from then on, short writes
// leave exactly the bytes asked for, counting can be limited to one kind of file, and copies fail
// cleanly through it.
#include "platform/fault_env.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/platform/temp_dir.h"

namespace veld::platform::test {
namespace {

// Exercises FaultEnv, an Env whose files count each operation by kind and fail the operation that
// an armed FaultRule names. count reports how many operations of a kind were seen, and injected
// reports how many failures were produced. disarm stops the failing. After disarm and a new arm,
// the counts start from zero again, since each case of the first test expects five writes. The
// fixture gives every test its own FaultEnv and temporary directory, so nothing carries over
// between tests.
class FaultEnvTest : public ::testing::Test {
 protected:
  FaultEnv env;
  TempDir dir;
};

// Builds a rule with the defaults most tests want: fail once, with diskFull.
FaultRule rule(FaultOp op, uint64_t nth, bool sticky = false, SysError error = SysError::diskFull) {
  FaultRule r;
  r.op = op;
  r.nth = nth;
  r.sticky = sticky;
  r.error = error;
  return r;
}

TEST_F(FaultEnvTest, FailsTheNthWriteOnceOrFromThenOn) {
  struct Case {
    bool sticky;
    const char* outcomes;  // per write: '.' ok, 'F' failed with diskFull
  };
  // nth counts from 1, so the third write fails; a sticky rule keeps failing, so writes 3 to 5
  // fail and three failures are injected.
  const Case cases[] = {{false, "..F.."}, {true, "..FFF"}};
  for (const Case& c : cases) {
    std::unique_ptr<File> f;
    ASSERT_EQ(env.open(dir.file("w.dbf"), opts(Disposition::createAlways), &f), SysError::ok);
    env.arm(rule(FaultOp::write, 3, c.sticky));
    std::string got;
    for (int i = 0; i < 5; i++) got += f->write(i, "x", 1) == SysError::ok ? '.' : 'F';
    EXPECT_EQ(got, c.outcomes);
    EXPECT_EQ(env.count(FaultOp::write), 5u);
    EXPECT_EQ(env.injected(), c.sticky ? 3u : 1u);
    env.disarm();
    // After disarm the same handle writes normally again, here at an offset past the current end.
    EXPECT_EQ(f->write(9, "y", 1), SysError::ok);
  }
}

TEST_F(FaultEnvTest, ShortWriteLeavesThePrefix) {
  std::unique_ptr<File> f;
  ASSERT_EQ(env.open(dir.file("s.fpt"), opts(Disposition::createNew), &f), SysError::ok);
  FaultRule r = rule(FaultOp::write, 1);
  // With shortBytes set, the failing write still stores that many leading bytes before it returns
  // the error.
  r.shortBytes = 3;
  env.arm(r);
  EXPECT_EQ(f->write(0, "abcdef", 6), SysError::diskFull);
  // The handle is closed before the file is read back.
  f.reset();
  EXPECT_EQ(readFile(env.target(), dir.file("s.fpt")), "abc");
}

TEST_F(FaultEnvTest, EachKindOfOperation) {
  writeFile(&env, dir.file("k.dbf"), "12345");
  struct Case {
    FaultOp op;
    SysError error;
  };
  const Case cases[] = {{FaultOp::read, SysError::ioError},     {FaultOp::flush, SysError::ioError},
                        {FaultOp::setLength, SysError::diskFull}, {FaultOp::open, SysError::sharingViolation},
                        {FaultOp::create, SysError::accessDenied}};
  for (const Case& c : cases) {
    env.arm(rule(c.op, 1, false, c.error));
    std::unique_ptr<File> f;
    // Both opens run in every case; the rule's op decides whether the open, the create, or a later
    // call on the newly created handle is the one expected to fail.
    SysError opened = env.open(dir.file("k.dbf"), opts(Disposition::openExisting), &f);
    SysError created = env.open(dir.file("k2.dbf"), opts(Disposition::createAlways), &f);
    SysError result = c.op == FaultOp::open ? opened : c.op == FaultOp::create ? created : SysError::ok;
    // For read, flush and setLength the handle comes from the create, an empty k2.dbf, so a
    // failing result can only come from the rule.
    if (f) {
      char buf[5];
      size_t got = 0;
      if (c.op == FaultOp::read) result = f->read(0, buf, 5, &got);
      if (c.op == FaultOp::flush) result = f->flush();
      if (c.op == FaultOp::setLength) result = f->setLength(0);
    }
    EXPECT_EQ(result, c.error) << static_cast<int>(c.op);
    EXPECT_EQ(env.injected(), 1u) << static_cast<int>(c.op);
  }
}

TEST_F(FaultEnvTest, PathSuffixLimitsCountingAndFailing) {
  std::unique_ptr<File> dbf, cdx;
  ASSERT_EQ(env.open(dir.file("t.dbf"), opts(Disposition::createNew), &dbf), SysError::ok);
  ASSERT_EQ(env.open(dir.file("t.cdx"), opts(Disposition::createNew), &cdx), SysError::ok);
  FaultRule r = rule(FaultOp::write, 2);
  // Only writes to paths ending in .cdx are counted, so the dbf writes leave the count alone and
  // the second cdx write is the second counted write.
  r.pathSuffix = ".cdx";
  env.arm(r);
  EXPECT_EQ(dbf->write(0, "d", 1), SysError::ok);
  EXPECT_EQ(cdx->write(0, "c", 1), SysError::ok);
  EXPECT_EQ(dbf->write(1, "d", 1), SysError::ok);
  EXPECT_EQ(cdx->write(1, "c", 1), SysError::diskFull);
  EXPECT_EQ(env.count(FaultOp::write), 2u);
}

TEST_F(FaultEnvTest, FailedCopyRemovesThePartialTarget) {
  std::string src = dir.file("t.dbf"), bak = dir.file("t.bak");
  // 3 << 20 is 3 MiB, enough for the copy to need several writes.
  writeFile(env.target(), src, std::string(3 << 20, 'x'));
  env.arm(rule(FaultOp::write, 2));  // the second piece of the copy
  EXPECT_EQ(env.copy(src, bak, true), SysError::diskFull);
  // The partly written backup is removed when the copy fails.
  EXPECT_FALSE(env.exists(bak));
  // With nth 0 the rule only counts and never fails; the full copy takes three writes.
  env.arm(rule(FaultOp::write, 0));  // counts only
  EXPECT_EQ(env.copy(src, bak, true), SysError::ok);
  EXPECT_EQ(env.count(FaultOp::write), 3u);
}

TEST_F(FaultEnvTest, CountsStayExactUnderConcurrentWriters) {
  std::unique_ptr<File> f;
  ASSERT_EQ(env.open(dir.file("c.dbf"), opts(Disposition::createNew), &f), SysError::ok);
  // Four threads make 2000 writes against a non-sticky rule at 1000: exactly one write must fail
  // and none may be lost from the count.
  env.arm(rule(FaultOp::write, 1000));
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; i++) {
        if (f->write(t * 500 + i, "z", 1) != SysError::ok) failed++;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(env.count(FaultOp::write), 2000u);
  EXPECT_EQ(failed.load(), 1);
}

TEST_F(FaultEnvTest, InstalledAsTheCurrentEnv) {
  // install returns the Env it replaces, and installing nullptr goes back to the POSIX Env.
  Env* previous = Env::install(&env);
  EXPECT_EQ(previous, Env::posix());
  EXPECT_EQ(Env::current(), &env);
  EXPECT_EQ(Env::install(nullptr), &env);
  EXPECT_EQ(Env::current(), Env::posix());
}

}  // namespace
}  // namespace veld::platform::test
