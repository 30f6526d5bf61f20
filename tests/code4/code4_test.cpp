// The context's life cycle: defaults after code4init, the version and size checks, the live-context
// count, the background threads, and the transaction-log trigger.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/code4/code4.h"
#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"
#include "tests/support/scratch_dir.h"

namespace {

using veld::test::CurrentDirectory;
using veld::test::ReadWhole;
using veld::test::ScratchDir;

// Each field code4init fills is compared with its starting value; the three memory limits are read
// through accessors as byte counts, so 256 << 20 is 268435456 bytes. Undo must then return 0 and
// set initialised back to 0.
TEST(Code4Init, SetsEveryDefault) {
  CODE4 c4{};
  ASSERT_EQ(code4init(&c4), 0);
  EXPECT_EQ(c4.structTag, kStructTag);
  EXPECT_EQ(c4.autoOpen, 1);
  EXPECT_EQ(c4.createTemp, 0);
  EXPECT_EQ(c4.errDefaultUnique, 25);
  EXPECT_EQ(c4.errOff, 0);
  EXPECT_EQ(c4.errFieldName, 1);
  EXPECT_EQ(c4.errOpen, 1);
  EXPECT_EQ(c4.safety, 1);
  EXPECT_EQ(c4.compatibility, 25);
  EXPECT_EQ(c4.codePage, 0);
  EXPECT_EQ(c4.errCreate, 1);
  EXPECT_EQ(c4.accessMode, OPEN4_DENY_NONE);
  EXPECT_EQ(c4.singleOpen, 1);
  EXPECT_EQ(c4.readOnly, 0);
  EXPECT_EQ(c4.readLock, 0);
  EXPECT_EQ(c4.errGo, 1);
  EXPECT_EQ(c4.lockEnforce, 0);
  EXPECT_EQ(c4.lockAttempts, -1);
  EXPECT_EQ(c4.lockDelay, 100);
  EXPECT_EQ(c4.memSizeMemo, 512);
  EXPECT_EQ(c4.memSizeBuffer, 32768u);
  EXPECT_EQ(code4memSortLimit(&c4), size_t{256} << 20);
  EXPECT_EQ(code4memIndexCache(&c4), size_t{192} << 20);
  EXPECT_EQ(code4memHeldBackKeys(&c4), size_t{16} << 20);
  EXPECT_EQ(c4.log, 1);
  EXPECT_STREQ(code4dateFormat(&c4), "MM/DD/YY");
  EXPECT_EQ(c4.autoIncrementStart, 1.0);
  EXPECT_EQ(c4.errorCode, 0);
  EXPECT_EQ(c4.errorCode2, 0);
  EXPECT_EQ(c4.errorLog, nullptr);
  EXPECT_EQ(code4initUndo(&c4), 0);
  EXPECT_EQ(c4.initialised, 0);
}

// Each case pairs an engine version and a structure size with the code code4initLow must return: a
// version other than kEngineVersion gives E4_VERSION, and a size 8 bytes larger than sizeof(CODE4)
// gives E4_VERIFY.
TEST(Code4Init, ChecksVersionAndStructureSize) {
  struct Case {
    long version;
    unsigned long size;
    int expected;
  };
  const Case cases[] = {
      {kEngineVersion, 0, 0},  // a size of 0 skips the check
      {kEngineVersion, sizeof(CODE4), 0},
      {6501, sizeof(CODE4), E4_VERSION},
      {kEngineVersion, sizeof(CODE4) + 8, E4_VERIFY},
  };
  for (const Case& c : cases) {
    CODE4 c4{};
    // The struct is zeroed byte for byte, padding included, so initialised and every other field
    // start at 0; the cast to void* keeps compilers from warning about memset on a class type.
    std::memset(static_cast<void*>(&c4), 0, sizeof c4);
    // The live count is read before each call, so the check is relative and holds however many
    // contexts other tests left alive.
    const int live = code4liveCount();
    // Standard error is captured and thrown away, because a refused call may write an error
    // display there.
    testing::internal::CaptureStderr();
    EXPECT_EQ(code4initLow(&c4, c.version, c.size), c.expected) << c.version << " " << c.size;
    testing::internal::GetCapturedStderr();
    // Only a successful init adds one to the count and is undone here; a refused one must leave
    // initialised at 0, and both paths must end with the count where it started.
    if (c.expected == 0) {
      EXPECT_EQ(code4liveCount(), live + 1);
      code4initUndo(&c4);
    } else {
      EXPECT_EQ(c4.initialised, 0);
    }
    EXPECT_EQ(code4liveCount(), live);
  }
}

// Each of the three entry points gets no context or a zeroed one and must return E4_PARM, and the
// display written to standard error must name both the invalid-pointer message and code4init.
TEST(Code4Init, NullContextAndDeadContextAreRefused) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(code4init(nullptr), E4_PARM);
  // A zeroed CODE4 was never initialised, so code4initUndo must refuse it.
  CODE4 dead;
  std::memset(static_cast<void*>(&dead), 0, sizeof dead);
  EXPECT_EQ(code4initUndo(&dead), E4_PARM);
  EXPECT_EQ(code4closeAll(nullptr), E4_PARM);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Function was Passed an Invalid Structure Pointer"), std::string::npos);
  EXPECT_NE(shown.find("code4init"), std::string::npos);
}

// The loop runs once with threads allowed and once with noThreads set: the file layer exists
// either way, its writer and reader only when noThreads is 0, and undo must leave fileLayer null.
TEST(Code4Init, StartsAndStopsBackgroundThreadsUnlessAskedNot) {
  for (int noThreads : {0, 1}) {
    CODE4 c4{};
    // noThreads is set before code4init, since the threads started depend on its value when init
    // runs.
    c4.noThreads = noThreads;
    ASSERT_EQ(code4init(&c4), 0);
    ASSERT_NE(c4.fileLayer, nullptr);
    EXPECT_EQ(c4.fileLayer->writer != nullptr, noThreads == 0);
    EXPECT_EQ(c4.fileLayer->reader != nullptr, noThreads == 0);
    if (c4.fileLayer->writer) {
      // A started writer must already report running by the time init returns.
      EXPECT_TRUE(c4.fileLayer->writer->running.load());
    }
    code4initUndo(&c4);
    EXPECT_EQ(c4.fileLayer, nullptr);
  }
}

// errOff is raised so the refused call returns E4_PARM without a display; the 21-character picture
// is too long while the 10-character one fits, and after the refusal the previous picture must
// still be in force.
TEST(Code4Init, DatePictureCanBeChangedWithinItsSize) {
  CODE4 c4{};
  ASSERT_EQ(code4init(&c4), 0);
  c4.errOff = 1;
  EXPECT_EQ(code4dateFormatSet(&c4, "CCYY/MM/DD"), 0);
  EXPECT_STREQ(code4dateFormat(&c4), "CCYY/MM/DD");
  EXPECT_EQ(code4dateFormatSet(&c4, "CCYY/MM/DD CCYY/MM/DD"), E4_PARM);
  EXPECT_STREQ(code4dateFormat(&c4), "CCYY/MM/DD");
  code4initUndo(&c4);
}

// The scratch folder is made current, so the relative name C4.log resolves inside it; the trigger
// must neither fail nor create the file while it is absent, and must open it once it exists.
TEST(Code4LogTrigger, OpensTheTransactionLogOnlyWhenItExists) {
  ScratchDir dir("code4log");
  CurrentDirectory here(dir.path());
  CODE4 c4{};
  ASSERT_EQ(code4init(&c4), 0);
  EXPECT_EQ(code4logTrigger(&c4), 0);  // missing: no error, nothing created
  EXPECT_EQ(c4.errorCode, 0);
  EXPECT_EQ(c4.transactionLogOpen, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("C4.log")));
  std::ofstream(dir.file("C4.log")) << "log";
  EXPECT_EQ(code4logTrigger(&c4), 0);
  EXPECT_EQ(c4.transactionLogOpen, 1);
  EXPECT_EQ(code4logTrigger(&c4), 0);  // already open
  c4.log = 0;
  // Undo must clear the transaction log pointer while leaving C4.log on disk.
  code4initUndo(&c4);
  EXPECT_EQ(c4.transactionLog, nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir.file("C4.log")));
}

}  // namespace

#include <type_traits>

#include "engine/classes/code4.h"

namespace {

// Code4 must be neither copy-constructible nor copy-assignable; its destructor undoes the context,
// as the end of the next test shows.
static_assert(!std::is_copy_constructible_v<Code4> && !std::is_copy_assignable_v<Code4>);

// A second init on a live object undoes the first, so the changed safety returns to its default
// and the live count rises by one only; undo on an object never initialised returns 0.
TEST(Code4Class, InitUndoesAPreviousInitAndTracksTheFlag) {
  const int live = code4liveCount();
  {
    Code4 code;
    EXPECT_FALSE(code.isValid());
    EXPECT_EQ(code.initUndo(), 0);
    ASSERT_EQ(code.init(), 0);
    code.safety() = 0;
    ASSERT_EQ(code.init(), 0);  // undone and done again: defaults are back
    EXPECT_TRUE(code.isValid());
    EXPECT_EQ(code.safety(), 1);
    EXPECT_EQ(code4liveCount(), live + 1);
    code.errOff() = 1;
    // With errOff set, error stores and returns the code without a display; errorSet called with
    // no value returns the stored code, and errorText maps -60, the code the log records show for
    // E4_OPEN, to its message.
    EXPECT_EQ(code.error(E4_OPEN, L4_CODE4_INIT), E4_OPEN);
    EXPECT_EQ(code.errorCode(), E4_OPEN);
    EXPECT_EQ(code.errorSet(), E4_OPEN);
    EXPECT_STREQ(code.errorText(-60), "Opening File");
  }
  EXPECT_EQ(code4liveCount(), live);  // the destructor undid it
}

}  // namespace
