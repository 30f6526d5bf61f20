// The error log: the record format byte for byte, the create and append rules, one record per raised
// error with file names in one separator, and a second open refused while one is open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/code4/code4.h"
#include "engine/code4/error4.h"
#include "engine/code4/error4loc.h"
#include "tests/support/scratch_dir.h"

namespace {

using veld::test::CurrentDirectory;
using veld::test::ReadWhole;
using veld::test::ScratchDir;

TEST(Error4LogRecord, FormatIsExact) {
  veld::platform::LocalTime t;
  t.year = 2024;
  t.month = 3;
  t.day = 7;
  t.hour = 9;
  t.minute = 5;
  t.second = 2;
  EXPECT_EQ(error4logRecord(t, E4_CREATE, L4_D4CREATE, "a.dbf", nullptr, nullptr),
            "2024/03/07  09:05:02\r\n       -20\r\nCreating File\r\n     91401\r\nd4create\r\na.dbf\r\n\r\n\r\n");
  // A code without a message and a location without an entry leave their lines out.
  EXPECT_EQ(error4logRecord(t, -65, 3, nullptr, nullptr, nullptr),
            "2024/03/07  09:05:02\r\n       -65\r\n         0\r\n\r\n\r\n");
}

class Error4Log : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(code4init(&c4), 0);
    c4.errOff = 1;
    path = dir.file("CB_Server_Errors.txt");
  }
  void TearDown() override { code4initUndo(&c4); }
  ScratchDir dir{"error4log"};
  CODE4 c4{};
  std::string path;
};

TEST_F(Error4Log, AppendsOneRecordPerError) {
  ASSERT_EQ(error4logOpen(&c4, path.c_str(), 1), 0);
  EXPECT_EQ(error4logOpen(&c4, path.c_str(), 1), -1);  // one log at a time
  error4describe(&c4, E4_OPEN, L4_D4OPEN, "dir/sub\\x.dbf", nullptr, nullptr);  // logged with one separator
  error4(&c4, E4_WRITE, L4_FILE4WRITE);  // logged even though errorCode is already negative
  error4logClose(&c4);
  const std::string log = ReadWhole(path);
  const std::string first = log.substr(20);  // after the time stamp and its "\r\n"
  EXPECT_EQ(first.substr(0, first.find("\r\n\r\n\r\n") + 6),
            "\r\n       -60\r\nOpening File\r\n     94301\r\nd4open\r\ndir/sub/x.dbf\r\n\r\n\r\n");
  EXPECT_NE(log.find("      -120\r\nWriting to File\r\n     90413\r\nfile4write\r\n\r\n\r\n"), std::string::npos);
  EXPECT_EQ(c4.errorCode, E4_WRITE);
}

TEST_F(Error4Log, CreateEmptiesAndAppendKeeps) {
  struct Case {
    bool exists;
    int create;
    bool keepsOld;
  };
  const Case cases[] = {{true, 1, false}, {true, 0, true}, {false, 0, false}, {false, 1, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    if (c.exists) std::ofstream(path) << "old\n";
    ASSERT_EQ(error4logOpen(&c4, path.c_str(), c.create), 0) << c.exists << c.create;
    EXPECT_EQ(c4.errorCode, 0);
    error4(&c4, E4_LOCK, L4_FILE4LOCK);
    error4logClose(&c4);
    error4set(&c4, 0);
    const std::string log = ReadWhole(path);
    EXPECT_EQ(log.rfind("old\n", 0) == 0, c.keepsOld) << c.exists << c.create;
    EXPECT_NE(log.find("Locking File"), std::string::npos);
  }
}

TEST_F(Error4Log, OpenInMissingFolderFailsQuietly) {
  const std::string bad = dir.file("missing/CB_Server_Errors.txt");
  EXPECT_NE(error4logOpen(&c4, bad.c_str(), 1), 0);
  EXPECT_EQ(c4.errorLog, nullptr);
  EXPECT_EQ(c4.errCreate, 1);  // settings restored
  EXPECT_EQ(c4.safety, 1);
  EXPECT_EQ(c4.errOpen, 1);
}

}  // namespace
