// d4create: the bytes of new Visual FoxPro and FoxPro 2.x style files, the field-list rules
// (names, lengths, _NullFlags, auto-increment) and the refusals with their codes.
#include <cstring>
#include <deque>

#include "engine/index4/d4keys.h"
#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "tests/data4/data4_fixture.h"

namespace {

using D4CreateTest = Data4Test;

// The header is 456 bytes: a 32-byte header, five 32-byte descriptors and a 0x0D terminator make
// 193, and a 263-byte backlink follows. The record is 561 bytes: one deletion byte plus 4 + 520 +
// 4 + 8 + 24.
TEST_F(D4CreateTest, VisualFoxProLayoutOfTheCatalogTypes) {
  DATA4* d = create("cat.dbf", {{"ID", 'I'}, {"NAME", 'W', 520}, {"NOTE", 'M'}, {"WHEN", 'B'}, {"CODE", 'C', 24}});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4close(d), 0);
  const Bytes b = readFile(path("cat.dbf"));
  ASSERT_EQ(b.size(), 456u);
  EXPECT_EQ(b[0], 0x30);
  // The record count starts at 0.
  EXPECT_EQ(le32(b, 4), 0u);
  EXPECT_EQ(le16(b, 8), 456u);
  EXPECT_EQ(le16(b, 10), 561u);
  // The table-flags byte is 0x02 when there is a memo field; the memo-less test below sees 0.
  EXPECT_EQ(b[28], 0x02);
  // W descriptor (the second) holds 520 as 0x08 0x02; binary flags on I, W and B only.
  EXPECT_EQ(b[32 + 32 + 16], 0x08);
  EXPECT_EQ(b[32 + 32 + 17], 0x02);
  const unsigned char flags[5] = {0x04, 0x04, 0x00, 0x04, 0x00};
  // Each offset is the previous one plus that field's length, starting at 1, after the deletion
  // byte.
  const unsigned offsets[5] = {1, 5, 525, 529, 537};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(b[32 + 32 * i + 18], flags[i]) << i;
    EXPECT_EQ(le32(b, 32 + 32 * i + 12), offsets[i]) << i;
  }
  // The first descriptor has its name zero-padded to byte 11, which holds the type letter.
  EXPECT_EQ(std::memcmp(&b[32], "ID\0\0\0\0\0\0\0\0\0I", 12), 0);
  EXPECT_EQ(b[32 * 6], 0x0D);
  // Bytes 193 to 455 form the backlink area, and all of them are zero.
  for (size_t i = 32 * 6 + 1; i < 456; ++i) ASSERT_EQ(b[i], 0) << i;
  const Bytes memo = readFile(path("cat.fpt"));
  ASSERT_EQ(memo.size(), 512u);
  // The memo file is only its 512-byte header. It holds next free block 1 and, at bytes 6 and 7, a
  // big-endian 512.
  EXPECT_EQ(be32(memo, 0), 1u);
  EXPECT_EQ(memo[6], 0x02);
  EXPECT_EQ(memo[7], 0x00);
}

TEST_F(D4CreateTest, HeaderDateIsToday) {
  DATA4* d = create("d.dbf", {{"A", 'I'}});
  ASSERT_NE(d, nullptr);
  d4close(d);
  const Bytes b = readFile(path("d.dbf"));
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // The date bytes hold the year modulo 100, the month counted from 1, and the day.
  EXPECT_EQ(b[1], local.tm_year % 100);
  EXPECT_EQ(b[2], local.tm_mon + 1);
  EXPECT_EQ(b[3], local.tm_mday);
}

TEST_F(D4CreateTest, WithoutMemoNoTableFlagsAndNoMemoFile) {
  DATA4* d = create("nomemo.dbf", {{"ID", 'I'}, {"W", 'W', 63}, {"C", 'C', 24}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4field(d, "W")->len, 64);
  d4close(d);
  const Bytes b = readFile(path("nomemo.dbf"));
  EXPECT_EQ(b[28], 0);
  // The W field's stored length is 64, not the 63 that was asked for.
  EXPECT_EQ(le16(b, 32 + 32 + 16), 64u);
  EXPECT_FALSE(std::filesystem::exists(path("nomemo.fpt")));
}

// Compatibility 25 writes type byte 0xF5 and no backlink. The header is 161 bytes: 32, plus three
// descriptors, plus the terminator. A 0x1A end-of-file byte follows it, since there are no
// records. The memo field takes 10 bytes, which gives a record of 27.
TEST_F(D4CreateTest, FoxPro2xStyleHasNoBacklinkAndEndsWithEof) {
  DATA4* d = create("old.dbf", {{"NAME", 'C', 10}, {"N", 'N', 6, 2}, {"MEMO", 'M'}}, 25);
  ASSERT_NE(d, nullptr);
  d4close(d);
  const Bytes b = readFile(path("old.dbf"));
  ASSERT_EQ(b.size(), 32u * 4 + 2);
  EXPECT_EQ(b[0], 0xF5);
  EXPECT_EQ(le16(b, 8), 32u * 4 + 1);
  EXPECT_EQ(le16(b, 10), 1u + 10 + 6 + 10);
  EXPECT_EQ(b[28], 0);
  EXPECT_EQ(b[32 + 32 + 16], 6);
  EXPECT_EQ(b[32 + 32 + 17], 2);
  EXPECT_EQ(b[32 * 4], 0x0D);
  EXPECT_EQ(b[32 * 4 + 1], 0x1A);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b[32 + 32 * i + 18], 0) << "no flags in 2.x style";
}

// _NullFlags is written as a fourth descriptor but is not counted by d4numFields. The header is
// 128 + 33 + 263 = 424. The record is 1 + 4 + 3 + 8 = 16 bytes, plus one flags byte at offset 16.
TEST_F(D4CreateTest, NullFlagsFieldFollowsTheLastField) {
  DATA4* d = create("nul.dbf", {{"A", 'I', 0, 0, r4null}, {"B", 'C', 3}, {"C", 'B', 0, 0, r4null}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4numFields(d), 3);
  ASSERT_NE(d->nullFlags, nullptr);
  d4close(d);
  const Bytes b = readFile(path("nul.dbf"));
  EXPECT_EQ(le16(b, 8), 32u * 4 + 33 + 263);  // four descriptors with _NullFlags
  EXPECT_EQ(le16(b, 10), 1u + 4 + 3 + 8 + 1);
  const size_t nf = 32 + 32 * 3;
  EXPECT_EQ(std::memcmp(&b[nf], "_NullFlags", 10), 0);
  EXPECT_EQ(b[nf + 11], '0');
  EXPECT_EQ(b[nf + 16], 1);
  EXPECT_EQ(b[nf + 18], 0x05);
  EXPECT_EQ(le32(b, nf + 12), 16u);
  EXPECT_EQ(b[32 + 18], 0x06);  // nullable + binary
}

// The two appends get 100 and 101. The header keeps 102 as the next value, a double at bytes 20 to
// 27, and the type byte becomes 0x31.
TEST_F(D4CreateTest, AutoIncrementHeader) {
  c4.autoIncrementStart = 100.0;
  DATA4* d = create("auto.dbf", {{"ID", 'B', 0, 0, r4autoIncrement}, {"X", 'C', 2}});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4appendBlank(d), 0);
  ASSERT_EQ(d4appendBlank(d), 0);
  EXPECT_EQ(f4double(d4field(d, "ID")), 101.0);
  d4close(d);
  const Bytes b = readFile(path("auto.dbf"));
  EXPECT_EQ(b[0], 0x31);
  EXPECT_EQ(b[12], 1);
  double next;
  std::memcpy(&next, &b[20], 8);
  EXPECT_EQ(next, 102.0);
  EXPECT_EQ(b[32 + 18], 0x0C);
}

// Field lookup ignores case: "two" finds TWO.
TEST_F(D4CreateTest, FieldNamesAreCutAtBlankAndTenCharacters) {
  DATA4* d = create("names.dbf", {{"averylongname", 'C', 2}, {"two words", 'C', 2}});
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->fields[0].name, "AVERYLONGN");
  EXPECT_STREQ(d->fields[1].name, "TWO");
  EXPECT_NE(d4field(d, "two"), nullptr);
  d4close(d);
}

// One refused field list. `what` names the case, and the compatibility is set before the create.
// The expected codes are errorCode and errorCode2.
struct Refusal {
  const char* what;
  std::vector<FieldDef> fields;
  short compatibility;
  int code;
  long location;
};

class D4CreateRefusalTest : public Data4Test, public ::testing::WithParamInterface<Refusal> {};

TEST_P(D4CreateRefusalTest, RefusedWithItsCode) {
  const Refusal& r = GetParam();
  std::vector<std::string> names;
  std::vector<FIELD4INFO> info;
  // The reserve keeps emplace_back from moving the strings whose data() pointers the info entries
  // already hold.
  names.reserve(r.fields.size());
  for (const FieldDef& s : r.fields) {
    names.emplace_back(s.name);
    info.push_back(FIELD4INFO{names.back().data(), static_cast<short>(s.type), s.len, s.dec, s.nulls});
  }
  // The list ends with an entry whose name is null.
  info.push_back(FIELD4INFO{nullptr, 0, 0, 0, 0});
  c4.compatibility = r.compatibility;
  EXPECT_EQ(d4create(&c4, path("bad.dbf").c_str(), info.data(), nullptr), nullptr);
  EXPECT_EQ(c4.errorCode, r.code) << r.what;
  EXPECT_EQ(c4.errorCode2, r.location) << r.what;
  // A refused create leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(path("bad.dbf"))) << r.what;
}

// A deque is used because push_back never moves the strings already in it, so the pointers handed
// out earlier stay valid after the next call.
std::vector<FieldDef> manyFields(int n) {
  static std::deque<std::string> names;  // the defs point into it for the whole run
  std::vector<FieldDef> out;
  for (int i = 0; i < n; ++i) {
    names.push_back("F" + std::to_string(i));
    out.push_back({names.back().c_str(), 'L'});
  }
  return out;
}

// "Record too long" asks for 1 + 65000 + 600 = 65601 bytes. With 2040 fields the header is 32 +
// 65280 + 1 = 65313 bytes, which fits, until the 263-byte backlink that compatibility 30 adds
// brings it to 65576.
INSTANTIATE_TEST_SUITE_P(
    Fields, D4CreateRefusalTest,
    ::testing::Values(
        Refusal{"unknown type", {{"A", 'K'}}, 30, E4_FIELD_TYPE, L4_DESC_ILLEGAL_FIELD_DATA},
        Refusal{"type letter in lower case", {{"A", 'c', 4}}, 30, E4_FIELD_TYPE, L4_DESC_ILLEGAL_FIELD_DATA},
        Refusal{"I needs compatibility 30", {{"A", 'I'}}, 25, E4_DATA, L4_DESC_ILLEGAL_FIELD_DATA},
        Refusal{"two auto-increment", {{"A", 'B', 0, 0, r4autoIncrement}, {"B", 'B', 0, 0, r4autoIncrement}}, 30,
                E4_DATA, L4_DESC_AUTOINCREMENT_TWICE},
        Refusal{"auto-increment on I", {{"A", 'I', 0, 0, r4autoIncrement}}, 30, E4_DATA, L4_DESC_AUTOINCREMENT_TYPE},
        Refusal{"record too long", {{"A", 'C', 65000}, {"B", 'C', 600}}, 30, E4_RECORD_LEN, L4_DESC_CREATE_UNNAMED_TEMP},
        Refusal{"N longer than 255", {{"A", 'N', 300}}, 30, E4_FIELD_TYPE, L4_DESC_FIELD_LENGTH},
        Refusal{"N decimals not below length", {{"A", 'N', 4, 4}}, 30, E4_FIELD_TYPE, L4_DESC_FIELD_LENGTH},
        Refusal{"empty name", {{"", 'C', 1}}, 30, E4_FIELD_NAME, L4_DESC_FIELD_NAME_INVALID},
        Refusal{"same name twice", {{"A", 'C', 1}, {"a", 'I'}}, 30, E4_FIELD_NAME, L4_DESC_FIELD_NAME_INVALID},
        Refusal{"too many fields", manyFields(2100), 25, E4_RECORD_LEN, L4_DESC_TOO_MANY_FIELDS_TEMP},
        Refusal{"header past 64K with the backlink", manyFields(2040), 30, E4_RECORD_LEN,
                L4_DESC_TOO_MANY_FIELDS_TEMP}),
    CaseName());

TEST_F(D4CreateTest, NullArgumentsAndOpenNames) {
  // Passing null for both the name and the field list gives E4_PARM_NULL.
  EXPECT_EQ(d4create(&c4, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(takeError(), E4_PARM_NULL);
  DATA4* d = create("open.dbf", {{"A", 'I'}});
  ASSERT_NE(d, nullptr);
  // A second create over the open table fails with E4_CREATE. Once errCreate is cleared, the same
  // failure gives R4_NO_CREATE instead.
  EXPECT_EQ(create("open.dbf", {{"A", 'I'}}), nullptr);
  EXPECT_EQ(takeError(), E4_CREATE);
  c4.errCreate = 0;
  EXPECT_EQ(create("open.dbf", {{"A", 'I'}}), nullptr);
  EXPECT_EQ(takeError(), R4_NO_CREATE);
  d4close(d);
}

// With a tag list, create also writes tags.cdx next to the table, and tag A can be found on the
// open table.
TEST_F(D4CreateTest, TagListCreatesTheProductionIndexBesideTheTable) {
  FIELD4INFO fields[] = {{const_cast<char*>("A"), 'I', 0, 0, 0}, {nullptr, 0, 0, 0, 0}};
  TAG4INFO tags[] = {{"A", "A", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  c4.compatibility = 30;
  DATA4* d = d4create(&c4, path("tags.dbf").c_str(), fields, tags);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d4tag(d, "A"), nullptr);
  EXPECT_EQ(d4close(d), 0);
  EXPECT_TRUE(std::filesystem::exists(path("tags.cdx")));
}

// With createTemp set, closing the table removes both the .dbf and its .fpt.
TEST_F(D4CreateTest, TemporaryTableIsRemovedOnClose) {
  c4.createTemp = 1;
  FIELD4INFO fields[] = {{const_cast<char*>("A"), 'I', 0, 0, 0}, {const_cast<char*>("M"), 'M', 0, 0, 0},
                         {nullptr, 0, 0, 0, 0}};
  c4.compatibility = 30;
  DATA4* d = d4create(&c4, path("temp.dbf").c_str(), fields, nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4appendBlank(d), 0);
  EXPECT_TRUE(std::filesystem::exists(path("temp.dbf")));
  EXPECT_EQ(d4close(d), 0);
  EXPECT_FALSE(std::filesystem::exists(path("temp.dbf")));
  EXPECT_FALSE(std::filesystem::exists(path("temp.fpt")));
}

// An unnamed temporary table gets a generated name, can be used like any table and leaves no file
// behind when closed, its memo file included.
TEST_F(D4CreateTest, UnnamedTemporaryTableIsUsableAndRemovedOnClose) {
  c4.createTemp = 1;
  c4.compatibility = 30;
  FIELD4INFO fields[] = {{const_cast<char*>("A"), 'I', 0, 0, 0}, {const_cast<char*>("M"), 'M', 0, 0, 0},
                         {nullptr, 0, 0, 0, 0}};
  DATA4* d = d4create(&c4, nullptr, fields, nullptr);
  ASSERT_NE(d, nullptr) << error4code(&c4);
  // The generated name comes from d4fileName, and the memo sits beside it with the .fpt extension.
  const std::string name = d4fileName(d);
  EXPECT_TRUE(std::filesystem::exists(name));
  const std::string memo = std::filesystem::path(name).replace_extension(".fpt").string();
  EXPECT_TRUE(std::filesystem::exists(memo));
  // Each record goes in through appendStart, an assignment and append. Record 2 is then read back
  // as 2.
  for (long i = 1; i <= 3; ++i) {
    ASSERT_EQ(d4appendStart(d, 0), 0);
    ASSERT_EQ(f4assignLong(d4field(d, "A"), i), 0);
    ASSERT_EQ(d4append(d), 0);
  }
  EXPECT_EQ(d4recCount(d), 3);
  ASSERT_EQ(d4go(d, 2), 0);
  EXPECT_EQ(f4long(d4field(d, "A")), 2);
  EXPECT_EQ(d4close(d), 0);
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_FALSE(std::filesystem::exists(memo));
}

}  // namespace
