// d4open: damaged files refused with their codes before anything is sized from them, file styles,
// shared handles of one file, and the access-mode and duplicate-open rules.
#include <functional>

#include "engine/code4/error4loc.h"
#include "tests/data4/data4_fixture.h"

namespace {

using D4OpenTest = Data4Test;

// damage edits the file bytes, and accessMode goes into c4.accessMode before the open. code and
// location are the expected errorCode and errorCode2, and code 0 means the open must succeed.
struct Damage {
  const char* what;
  std::function<void(Bytes&)> damage;
  int accessMode;
  int code;
  long location;
};

class D4DamagedOpenTest : public Data4Test, public ::testing::WithParamInterface<Damage> {};

// Both helpers write little-endian, the byte order of the header fields they patch.
void put16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

TEST_P(D4DamagedOpenTest, RefusedWithItsCode) {
  const Damage& d = GetParam();
  // Two records of I, C(3) and D, Visual FoxPro style: header 32*3+33+263 = 392, record 16.
  DATA4* data = create("t.dbf", {{"ID", 'I'}, {"NAME", 'C', 3}, {"DAY", 'D'}});
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(d4appendBlank(data), 0);
  ASSERT_EQ(d4appendBlank(data), 0);
  ASSERT_EQ(d4close(data), 0);
  Bytes b = readFile(path("t.dbf"));
  // A record is 16 bytes: 1 deletion byte, 4 for I, 3 for C and 8 for D.
  ASSERT_EQ(b.size(), 392u + 2 * 16);
  d.damage(b);
  writeFile(path("t.dbf"), b);
  c4.accessMode = static_cast<unsigned char>(d.accessMode);
  DATA4* opened = d4open(&c4, path("t.dbf").c_str());
  if (d.code == 0) {
    EXPECT_NE(opened, nullptr) << d.what;
    EXPECT_EQ(c4.errorCode, 0) << d.what;
    if (opened) d4close(opened);
    return;
  }
  EXPECT_EQ(opened, nullptr) << d.what;
  EXPECT_EQ(c4.errorCode, d.code) << d.what;
  EXPECT_EQ(c4.errorCode2, d.location) << d.what;
  // A refused open must leave no data file on c4's list.
  EXPECT_EQ(c4.dataFileList, nullptr) << d.what;
}

// The header holds the record count at 4, the header length at 8 and the record length at 10.
// Descriptors start at 32 and are 32 bytes each, with the type letter at +11, the stored offset at
// +12 and the length at +16. Only the exclusive and deny-write opens refuse a count that disagrees
// with the file size.
INSTANTIATE_TEST_SUITE_P(
    Files, D4DamagedOpenTest,
    ::testing::Values(
        Damage{"truncated header", [](Bytes& b) { b.resize(20); }, 0, E4_DATA, L4_DESC_DATA_FILE_SHORT},
        Damage{"truncated descriptors", [](Bytes& b) { b.resize(100); }, 0, E4_DATA, L4_DESC_DATA_FILE_SHORT},
        Damage{"record length 0", [](Bytes& b) { put16(b, 10, 0); }, 0, E4_DATA, L4_DESC_DATABASE_CORRUPT},
        Damage{"record length not the fields' sum", [](Bytes& b) { put16(b, 10, 17); }, 0, E4_DATA,
               L4_DESC_DATABASE_CORRUPT},
        Damage{"count disagrees, exclusive", [](Bytes& b) { put32(b, 4, 3); }, 1, E4_DATA, L4_DESC_DATABASE_CORRUPT},
        Damage{"count disagrees, deny write", [](Bytes& b) { put32(b, 4, 1); }, 2, E4_DATA, L4_DESC_DATABASE_CORRUPT},
        Damage{"count disagrees, shared", [](Bytes& b) { put32(b, 4, 3); }, 0, 0, 0},
        Damage{"count of all ones", [](Bytes& b) { put32(b, 4, 0xFFFFFFFFu); }, 0, E4_DATA, L4_DESC_DATABASE_CORRUPT},
        Damage{"header length past the file", [](Bytes& b) { put16(b, 8, 60000); }, 0, E4_DATA,
               L4_DESC_DATA_FILE_SHORT},
        Damage{"terminator past the area", [](Bytes& b) { put16(b, 8, 32 + 64); }, 0, E4_DATA,
               L4_DESC_DATABASE_CORRUPT},
        Damage{"header length below one descriptor", [](Bytes& b) { put16(b, 8, 40); }, 0, E4_DATA,
               L4_DESC_DATABASE_CORRUPT},
        Damage{"unknown type letter", [](Bytes& b) { b[32 + 32 + 11] = 'K'; }, 0, E4_FIELD_TYPE,
               L4_DESC_INVALID_FIELD_TYPE},
        Damage{"T in a 2.x style file",
               [](Bytes& b) {
                 // Version byte 0x03 together with a T field is refused as an invalid type.
                 b[0] = 0x03;
                 b[32 + 11] = 'T';
               },
               0, E4_DATA, L4_DESC_INVALID_FIELD_TYPE},
        Damage{"system type on an ordinary name", [](Bytes& b) { b[32 + 11] = '0'; }, 0, E4_DATA,
               L4_DESC_INVALID_FIELD_TYPE},
        Damage{"I field of 2 bytes",
               [](Bytes& b) {
                 // ID goes to 2 and NAME to 5, so the lengths still sum to 16 and only the
                 // I-length check can refuse the file.
                 b[32 + 16] = 2;
                 b[32 + 32 + 16] = 5;
               },
               0, E4_DATA, L4_DESC_DATABASE_CORRUPT},
        Damage{"0x31 without its auto-increment mark", [](Bytes& b) { b[0] = 0x31; }, 0, E4_DATA,
               L4_DESC_VERSION_UNSUPPORTED},
        // Found by fuzzing: the stored offset plus the length wrapped round into the record.
        Damage{"stored field offset near 4 GiB", [](Bytes& b) { put32(b, 32 + 32 + 12, 0xFFFFFFFEu); }, 0, 0, 0},
        Damage{"0x31 with its mark", [](Bytes& b) {
                 // With byte 12 set, version 0x31 opens. Without it, the row above is refused as
                 // unsupported.
                 b[0] = 0x31;
                 b[12] = 1;
               }, 0, 0, 0}),
    CaseName());

TEST_F(D4OpenTest, ValuesSurviveReopenInBothStyles) {
  // Both styles must round-trip the same values and report their compatibility. The file is
  // removed so the next pass creates it anew.
  for (short compat : {short(30), short(25)}) {
    DATA4* d = create("v.dbf", {{"NAME", 'C', 5}, {"N", 'N', 7, 2}, {"DAY", 'D'}, {"OK", 'L'}}, compat);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d4appendStart(d, 0), 0);
    d4blank(d);
    f4assign(d4field(d, "NAME"), "abc");
    f4assignDouble(d4field(d, "N"), -12.25);
    f4assign(d4field(d, "DAY"), "20050704");
    f4assign(d4field(d, "OK"), "T");
    ASSERT_EQ(d4append(d), 0);
    ASSERT_EQ(d4close(d), 0);
    d = d4open(&c4, path("v.dbf").c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dataFile->compatibility, compat);
    ASSERT_EQ(d4go(d, 1), 0);
    EXPECT_STREQ(f4str(d4field(d, "NAME")), "abc  ");
    EXPECT_STREQ(f4str(d4field(d, "N")), " -12.25");
    EXPECT_EQ(f4long(d4field(d, "DAY")), 2453556);
    EXPECT_EQ(f4true(d4field(d, "OK")), 1);
    ASSERT_EQ(d4close(d), 0);
    std::filesystem::remove(path("v.dbf"));
  }
}

TEST_F(D4OpenTest, CompatibilityOutsideTheKnownValues) {
  DATA4* d = create("c.dbf", {{"A", 'C', 1}});
  ASSERT_NE(d, nullptr);
  d4close(d);
  // 27 is neither 30 nor 25, the two values the other tests create with, and the open fails with
  // E4_OPEN.
  c4.compatibility = 27;
  EXPECT_EQ(d4open(&c4, path("c.dbf").c_str()), nullptr);
  EXPECT_EQ(takeError(), E4_OPEN);
}

TEST_F(D4OpenTest, MissingFileWithAndWithoutErrOpen) {
  EXPECT_EQ(d4open(&c4, path("none").c_str()), nullptr);
  EXPECT_EQ(takeError(), E4_FILE_FIND);
  // With errOpen cleared, a missing file reports R4_NO_OPEN instead of E4_FILE_FIND.
  c4.errOpen = 0;
  EXPECT_EQ(d4open(&c4, path("none").c_str()), nullptr);
  EXPECT_EQ(takeError(), R4_NO_OPEN);
}

TEST_F(D4OpenTest, SecondOpenOfTheSameFile) {
  DATA4* first = create("s.dbf", {{"A", 'I'}, {"M", 'M'}});
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(d4close(first), 0);
  first = d4open(&c4, path("s").c_str());  // extension added
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(d4alias(first), "s");
  // While singleOpen is left as it is, a second open of the same file is refused with E4_INSTANCE.
  EXPECT_EQ(d4open(&c4, path("s.dbf").c_str()), nullptr);
  EXPECT_EQ(takeError(), E4_INSTANCE);

  c4.singleOpen = 0;
  DATA4* second = d4open(&c4, path("s.dbf").c_str());
  ASSERT_NE(second, nullptr);
  // With singleOpen cleared, the second handle shares the first one's dataFile, and userCount
  // counts both handles.
  EXPECT_EQ(second->dataFile, first->dataFile);
  EXPECT_EQ(first->dataFile->userCount, 2);
  // Appends through one handle are seen by the other.
  ASSERT_EQ(d4appendStart(first, 0), 0);
  d4blank(first);
  f4assignLong(d4field(first, "A"), 7);
  f4memoAssignN(d4field(first, "M"), "memo", 4);
  ASSERT_EQ(d4append(first), 0);
  EXPECT_EQ(d4recCount(second), 1);
  ASSERT_EQ(d4go(second, 1), 0);
  EXPECT_EQ(f4long(d4field(second, "A")), 7);
  EXPECT_EQ(f4memoLen(d4field(second, "M")), 4u);

  // A deny-read-write open is still refused while the file is open elsewhere.
  c4.accessMode = OPEN4_DENY_RW;
  EXPECT_EQ(d4open(&c4, path("s.dbf").c_str()), nullptr);
  EXPECT_EQ(takeError(), E4_INSTANCE);
  c4.accessMode = OPEN4_DENY_NONE;

  ASSERT_EQ(d4close(first), 0);
  // Each close lowers userCount. The last close empties both of c4's lists.
  EXPECT_EQ(second->dataFile->userCount, 1);
  ASSERT_EQ(d4close(second), 0);
  EXPECT_EQ(c4.dataFileList, nullptr);
  EXPECT_EQ(c4.dataList, nullptr);
}

TEST_F(D4OpenTest, AliasSet) {
  DATA4* d = create("alias.dbf", {{"A", 'I'}});
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d4alias(d), "alias");
  // The default alias is the file name without its extension. A longer alias is cut to 32
  // characters.
  d4aliasSet(d, "a-very-long-alias-name-that-goes-past-thirty-two");
  EXPECT_EQ(std::string(d4alias(d)).size(), 32u);
  d4close(d);
}

}  // namespace
