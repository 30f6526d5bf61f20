// Share modes between handles of one process and of two processes: the classic table of access
// and share mode, existence probes that take no part in sharing, and racing exclusive opens.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_dir.h"

namespace veld::platform::test {
namespace {

struct Mode {
  Access access;
  ShareMode share;
  const char* name;
};

const Mode kModes[] = {
    {Access::read, ShareMode::denyNone, "read/denyNone"},
    {Access::read, ShareMode::exclusive, "read/exclusive"},
    {Access::read, ShareMode::denyWrite, "read/denyWrite"},
    {Access::readWrite, ShareMode::denyNone, "readWrite/denyNone"},
    {Access::readWrite, ShareMode::exclusive, "readWrite/exclusive"},
    {Access::readWrite, ShareMode::denyWrite, "readWrite/denyWrite"},
};

// kAllowed[first][second]: may a second handle open while the first is open ('o') or not ('x')?
const char* const kAllowed[] = {
    // second: R/N R/X R/W RW/N RW/X RW/W
    "oxooxo",  // first read/denyNone
    "xxxxxx",  // first read/exclusive
    "oxoxxx",  // first read/denyWrite
    "oxxoxx",  // first readWrite/denyNone
    "xxxxxx",  // first readWrite/exclusive
    "oxxxxx",  // first readWrite/denyWrite
};

SysError openAs(const std::string& path, const Mode& m, std::unique_ptr<File>* f) {
  return Env::posix()->open(path, opts(Disposition::openExisting, m.access, m.share), f);
}

class ShareModeTest : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(Env::posix(), path, "shared"); }
  TempDir dir;
  std::string path = dir.file("t.dbf");
};

TEST_F(ShareModeTest, MatrixWithinOneProcess) {
  for (int i = 0; i < 6; i++) {
    for (int j = 0; j < 6; j++) {
      std::unique_ptr<File> first, second;
      ASSERT_EQ(openAs(path, kModes[i], &first), SysError::ok);
      SysError want = kAllowed[i][j] == 'o' ? SysError::ok : SysError::sharingViolation;
      EXPECT_EQ(openAs(path, kModes[j], &second), want) << kModes[i].name << " then " << kModes[j].name;
      // The order of the two opens does not matter for the outcome.
      second.reset();
      first.reset();
      ASSERT_EQ(openAs(path, kModes[j], &second), SysError::ok);
      EXPECT_EQ(openAs(path, kModes[i], &first), kAllowed[i][j] == 'o' ? SysError::ok : SysError::sharingViolation)
          << kModes[j].name << " then " << kModes[i].name;
    }
  }
}

TEST_F(ShareModeTest, MatrixAcrossProcesses) {
  for (int i = 0; i < 6; i++) {
    std::unique_ptr<File> first;
    ASSERT_EQ(openAs(path, kModes[i], &first), SysError::ok);
    for (int j = 0; j < 6; j++) {
      int code = inChild([&] {
        std::unique_ptr<File> second;
        SysError e = openAs(path, kModes[j], &second);
        return e == SysError::ok ? 0 : e == SysError::sharingViolation ? 1 : 2;
      });
      EXPECT_EQ(code, kAllowed[i][j] == 'o' ? 0 : 1) << kModes[i].name << " then (child) " << kModes[j].name;
    }
  }
}

TEST_F(ShareModeTest, ClosingReleasesAndProbesNeverConflict) {
  std::unique_ptr<File> excl, probe, other;
  ASSERT_EQ(openAs(path, kModes[4], &excl), SysError::ok);
  // An existence probe (no access) opens beside an exclusive handle and blocks nobody.
  ASSERT_EQ(Env::posix()->open(path, opts(Disposition::openExisting, Access::none, ShareMode::denyWrite), &probe),
            SysError::ok);
  EXPECT_EQ(openAs(path, kModes[0], &other), SysError::sharingViolation);
  // A refused create leaves the file alone.
  EXPECT_EQ(Env::posix()->open(path, opts(Disposition::createAlways), &other), SysError::sharingViolation);
  excl.reset();
  EXPECT_EQ(readFile(Env::posix(), path), "shared");
  EXPECT_EQ(openAs(path, kModes[4], &other), SysError::ok);
}

TEST_F(ShareModeTest, ForkedChildDiesAndItsHandleGoesWithIt) {
  int code = inChild([&] {
    std::unique_ptr<File> f;
    if (openAs(path, kModes[4], &f) != SysError::ok) return 2;
    _exit(0);  // no close: the system releases the handle
  });
  ASSERT_EQ(code, 0);
  std::unique_ptr<File> f;
  EXPECT_EQ(openAs(path, kModes[4], &f), SysError::ok);
}

TEST_F(ShareModeTest, RacingExclusiveOpensAdmitExactlyOne) {
  for (int round = 0; round < 100; round++) {
    std::atomic<int> admitted{0}, refused{0};
    std::vector<std::unique_ptr<File>> files(4);
    std::vector<std::thread> threads;
    for (auto& f : files) {
      threads.emplace_back([&] {
        SysError e = openAs(path, kModes[4], &f);
        (e == SysError::ok ? admitted : refused)++;
      });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(admitted.load(), 1) << "round " << round;
    ASSERT_EQ(refused.load(), 3);
  }
}

}  // namespace
}  // namespace veld::platform::test
