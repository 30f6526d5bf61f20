// Creating, opening and closing: safety and errCreate, errOpen, read-only files, the open-error
// mapping, share modes between handles, and null or bad arguments.
#include <sys/stat.h>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4open.h"
#include "tests/file4/file4_fixture.h"

namespace {

using veld::platform::SysError;

// With safety on, the existing file is kept. errCreate 1 turns the refusal into an E4_CREATE
// error, while errCreate 0 returns R4_NO_CREATE. With safety off, the file is replaced by an empty
// one.
TEST_F(File4Test, CreateIsRefusedOrReplacesAsSafetySays) {
  struct Case {
    unsigned char safety;
    int errCreate;
    int expected;
    const char* content;  // of the file afterwards
  };
  const Case cases[] = {
      {1, 1, E4_CREATE, "old"},
      {1, 0, R4_NO_CREATE, "old"},
      {0, 1, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string p = path("a.dbf");
    put(p, "old");
    c4.safety = c.safety;
    c4.errCreate = c.errCreate;
    FILE4 f;
    EXPECT_EQ(file4create(&f, &c4, p.c_str(), 1), c.expected);
    // errorCode takes the returned value even for R4_NO_CREATE.
    EXPECT_EQ(c4.errorCode, c.expected);
    EXPECT_EQ(file4isOpen(&f), c.expected == 0);
    // The close runs even when the create failed; closing a handle that is not open returns 0.
    file4close(&f);
    EXPECT_EQ(disk(p), c.content);
    // An error stays pending until cleared, so each case clears it before the next one.
    error4set(&c4, 0);
  }
}

TEST_F(File4Test, CreateRefusesToReplaceAFileOpenElsewhere) {
  const std::string p = path("busy.dbf");
  FILE4 first, second;
  ASSERT_EQ(file4create(&first, &c4, p.c_str(), 0), 0);
  c4.safety = 0;
  c4.errCreate = 0;
  // Even with safety off, the create is refused while another handle holds the file open.
  EXPECT_EQ(file4create(&second, &c4, p.c_str(), 0), R4_NO_CREATE);
  file4close(&first);
}

TEST_F(File4Test, ReadOnlyFileOpensAndRefusesWrites) {
  const std::string p = path("ro.dbf");
  put(p, "hello");
  ASSERT_EQ(chmod(p.c_str(), 0444), 0);
  FILE4 f;
  ASSERT_EQ(file4open(&f, &c4, p.c_str(), 1), 0);
  EXPECT_EQ(f.isReadOnly, 1);
  char buf[5];
  EXPECT_EQ(file4readAll(&f, 0, buf, 5), 0);
  EXPECT_EQ(file4write(&f, 0, "x", 1), E4_WRITE);
  EXPECT_EQ(c4.errorCode2, L4_FILE4WRITE);
  // With an error already pending, the write returns -1 and sets no new code.
  EXPECT_EQ(file4write(&f, 0, "x", 1), -1);  // sticky until cleared
  error4set(&c4, 0);
  // After the error is cleared, setting the length of the read-only file is refused with E4_PARM.
  EXPECT_EQ(file4lenSet(&f, 1), E4_PARM);
  error4set(&c4, 0);
  EXPECT_EQ(file4close(&f), 0);
  EXPECT_EQ(disk(p), "hello");
  // The context's readOnly setting does the same for a writable file.
  ASSERT_EQ(chmod(p.c_str(), 0644), 0);
  // With readOnly set on the context, writes fail even though the file's permissions now allow
  // them.
  c4.readOnly = 1;
  ASSERT_EQ(file4open(&f, &c4, p.c_str(), 1), 0);
  EXPECT_EQ(file4write(&f, 0, "x", 1), E4_WRITE);
  error4set(&c4, 0);
  file4close(&f);
}

// With errOpen at its default, a missing file gives E4_FILE_FIND with location L4_FILE4OPEN. With
// errOpen 0 it gives R4_NO_OPEN, which is still recorded in errorCode.
TEST_F(File4Test, FailedOpenIsAnErrorOrSeventy) {
  const std::string p = path("missing.dbf");
  FILE4 f;
  EXPECT_EQ(file4open(&f, &c4, p.c_str(), 0), E4_FILE_FIND);
  EXPECT_EQ(c4.errorCode2, L4_FILE4OPEN);
  error4set(&c4, 0);
  c4.errOpen = 0;
  EXPECT_EQ(file4open(&f, &c4, p.c_str(), 0), R4_NO_OPEN);
  EXPECT_EQ(c4.errorCode, R4_NO_OPEN);
  EXPECT_FALSE(file4isOpen(&f));
}

TEST(File4OpenError, MapsSystemErrors) {
  struct Case {
    uint32_t sys;
    int code;
  };
  // Several system codes map to each engine code. The raw numbers are cast straight into SysError.
  const Case cases[] = {{2, E4_FILE_FIND},  {3, E4_FILE_FIND},  {15, E4_FILE_FIND},   {123, E4_FILE_FIND},
                        {161, E4_FILE_FIND}, {267, E4_FILE_FIND}, {1112, E4_FILE_FIND}, {1215, E4_FILE_FIND},
                        {4, E4_NUM_FILES},   {5, E4_PERMISSION},  {32, E4_PERMISSION},  {108, E4_PERMISSION},
                        {39, E4_WRITE},      {112, E4_WRITE},     {87, E4_OPEN},        {1117, E4_OPEN}};
  for (const Case& c : cases) EXPECT_EQ(file4openError(static_cast<SysError>(c.sys)), c.code) << c.sys;
}

TEST_F(File4Test, ShareModesKeepOthersOut) {
  const std::string p = path("share.dbf");
  put(p, "x");
  struct Case {
    unsigned char first, second;
    int expected;
  };
  // In the last case, 5 is not a valid access mode, so the first open fails with E4_OPEN and the
  // second open is never tried.
  const Case cases[] = {{OPEN4_DENY_NONE, OPEN4_DENY_NONE, 0},
                        {OPEN4_DENY_RW, OPEN4_DENY_NONE, E4_PERMISSION},
                        {OPEN4_DENY_NONE, OPEN4_DENY_RW, E4_PERMISSION},
                        {5, OPEN4_DENY_NONE, E4_OPEN}};
  for (const Case& c : cases) {
    FILE4 a, b;
    c4.accessMode = c.first;
    const int first = file4open(&a, &c4, p.c_str(), 0);
    if (first < 0) {
      EXPECT_EQ(first, c.expected);
    } else {
      c4.accessMode = c.second;
      EXPECT_EQ(file4open(&b, &c4, p.c_str(), 0), c.expected) << int(c.first) << int(c.second);
      // b is closed even when its open failed, which returns 0.
      file4close(&b);
    }
    file4close(&a);
    error4set(&c4, 0);
  }
}

TEST_F(File4Test, NullAndBadArgumentsReturnTheirCodes) {
  FILE4 closed;
  char buf[4];
  struct Case {
    const char* what;
    int rc;
    int expected;
  };
  // The calls run while the array is built, in the order written. Each one sees the errors left by
  // the calls before it.
  const Case cases[] = {
      {"create null handle", file4create(nullptr, &c4, "x", 0), E4_PARM_NULL},
      {"open null name", file4open(&closed, &c4, nullptr, 0), E4_PARM},
      {"close null", file4close(nullptr), E4_PARM_NULL},
      {"close not open", file4close(&closed), 0},
      {"write null", file4write(nullptr, 0, buf, 1), E4_PARM_NULL},
      {"write closed", file4write(&closed, 0, buf, 1), E4_PARM},
      {"readAll null", file4readAll(nullptr, 0, buf, 1), E4_PARM_NULL},
      {"lock null", file4lock(nullptr, 0, 1), E4_PARM_NULL},
      {"unlock null", file4unlock(nullptr, 0, 1), E4_PARM_NULL},
      {"lenSet null", file4lenSet(nullptr, 0), E4_PARM_NULL},
      {"flush null", file4flush(nullptr), E4_PARM_NULL},
      {"optimize null", file4optimize(nullptr, 1, 0, 0, 0), E4_PARM_NULL},
      {"temp null", file4temp(nullptr, &c4, 1, 0, nullptr), E4_PARM_NULL},
      {"seqWrite null", file4seqWrite(nullptr, buf, 1), E4_PARM_NULL},
      {"seqReadInit null", file4seqReadInit(nullptr, &closed, 0, buf, 4), E4_PARM_NULL},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
  // file4read returns a byte count, so a null handle gives 0 rather than an error code.
  EXPECT_EQ(file4read(nullptr, 0, buf, 1), 0u);

  // Pending errors make calls return -1, as the read-only test shows, so they are cleared before
  // the create.
  error4set(&c4, 0);
  FILE4 f;
  ASSERT_EQ(file4create(&f, &c4, path("bad.dbf").c_str(), 1), 0);
  // Values with the top bit set are taken as negative positions and lengths. Request 2, kind 4 and
  // -2 lie outside what file4optimize and file4optimizeWrite accept.
  const Case open[] = {
      {"write null data", file4write(&f, 0, nullptr, 3), E4_PARM},
      {"lock negative position", file4lock(&f, 0x80000000u, 1), E4_PARM},
      {"lock negative length", file4lock(&f, 0, 0xFFFFFFFFu), E4_PARM},
      {"optimize request", file4optimize(&f, 2, 0, 0, 0), E4_PARM},
      {"optimize kind", file4optimize(&f, 1, 4, 0, 0), E4_PARM},
      {"optimizeWrite request", file4optimizeWrite(&f, -2), E4_PARM},
  };
  for (const Case& c : open) {
    EXPECT_EQ(c.rc, c.expected) << c.what;
  }
  // The errors from the bad calls are cleared so the close can return 0.
  error4set(&c4, 0);
  EXPECT_EQ(file4close(&f), 0);
}

}  // namespace
