// Pack: deleted records (any flag byte but a blank) dropped in place, order kept, the 0x1A byte and
// file length after the kept records, both ends flagged for an empty result, memo file untouched.
#include "tests/data4/data4_fixture.h"

namespace {

class D4PackTest : public Data4Test {
 protected:
  // n records, ID = 1..n, each with a memo; flags[i] is written as record i+1's deletion byte.
  DATA4* filled(const std::string& flags) {
    DATA4* d = create("p.dbf", {{"ID", 'I'}, {"M", 'M'}});
    if (!d) return nullptr;
    for (size_t i = 0; i < flags.size(); ++i) {
      d4appendStart(d, 0);
      d4blank(d);
      f4assignLong(d4field(d, "ID"), static_cast<long>(i + 1));
      f4memoAssignN(d4field(d, "M"), "memo", 4);
      d->record[0] = flags[i];
      if (d4append(d) != 0) return nullptr;
    }
    return d;
  }
  std::vector<long> ids(DATA4* d) {
    std::vector<long> out;
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) out.push_back(f4long(d4field(d, "ID")));
    return out;
  }
};

TEST_F(D4PackTest, DropsEveryNonBlankFlag) {
  DATA4* d = filled(" * x  \x01");
  ASSERT_NE(d, nullptr);
  const Bytes memoBefore = readFile(path("p.fpt"));
  ASSERT_EQ(d4pack(d), 0);
  EXPECT_EQ(d4recCount(d), 4);
  EXPECT_EQ(d4recNo(d), -1);
  EXPECT_EQ(ids(d), (std::vector<long>{1, 3, 5, 6}));
  ASSERT_EQ(d4go(d, 2), 0);
  EXPECT_EQ(std::string(f4memoPtr(d4field(d, "M"))), "memo");
  ASSERT_EQ(d4close(d), 0);
  const Bytes b = readFile(path("p.dbf"));
  const size_t header = le16(b, 8);
  EXPECT_EQ(b.size(), header + 4 * 9 + 1);
  EXPECT_EQ(b.back(), 0x1A);
  EXPECT_EQ(le32(b, 4), 4u);
  EXPECT_EQ(readFile(path("p.fpt")), memoBefore);
}

TEST_F(D4PackTest, NothingDeletedOnlyAddsTheEofByte) {
  DATA4* d = filled("   ");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4close(d), 0);
  const Bytes before = readFile(path("p.dbf"));
  d = d4open(&c4, path("p.dbf").c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4pack(d), 0);
  ASSERT_EQ(d4close(d), 0);
  Bytes after = readFile(path("p.dbf"));
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back(), 0x1A);
  after.pop_back();
  for (size_t i = 4; i < after.size(); ++i) ASSERT_EQ(after[i], before[i]) << i;
  // An append after a pack overwrites the 0x1A byte.
  d = d4open(&c4, path("p.dbf").c_str());
  ASSERT_EQ(d4appendBlank(d), 0);
  ASSERT_EQ(d4close(d), 0);
  EXPECT_EQ(readFile(path("p.dbf")).size(), before.size() + 9);
}

TEST_F(D4PackTest, EmptyResult) {
  DATA4* d = filled("**");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4pack(d), 0);
  EXPECT_EQ(d4bof(d), 1);
  EXPECT_EQ(d4eof(d), 1);
  EXPECT_EQ(d4recCount(d), 0);
  ASSERT_EQ(d4close(d), 0);
  const Bytes b = readFile(path("p.dbf"));
  EXPECT_EQ(b.size(), le16(b, 8) + 1u);
  EXPECT_EQ(b.back(), 0x1A);
  EXPECT_EQ(le32(b, 4), 0u);
  d = d4open(&c4, path("p.dbf").c_str());
  ASSERT_NE(d, nullptr) << "a packed file opens again";
  d4close(d);
}

TEST_F(D4PackTest, SmallBuffersAndAChangedRecord) {
  c4.memSizeBuffer = 2100;  // one 2100-byte pair, then none: the copy works either way
  DATA4* d = filled(std::string(500, ' '));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4go(d, 250), 0);
  d4delete(d);  // written by the pack before it copies
  ASSERT_EQ(d4pack(d), 0);
  EXPECT_EQ(d4recCount(d), 499);
  ASSERT_EQ(d4go(d, 250), 0);
  EXPECT_EQ(f4long(d4field(d, "ID")), 251);
  c4.memSizeBuffer = 100;
  ASSERT_EQ(d4go(d, 1), 0);
  d4delete(d);
  ASSERT_EQ(d4pack(d), 0);
  EXPECT_EQ(d4recCount(d), 498);
  d4close(d);
}

}  // namespace
