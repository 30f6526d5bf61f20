// Index files as other xBase engines write them: a tag over an integer field holding 8-byte keys in
// the number encoding (that of doubles) in a table whose header carries the production-index flag;
// and indexes opened without a data handle, whose key facts come from the table beside them.
#include <algorithm>

#include "tests/index4/index4_fixture.h"

namespace {

constexpr long kValues[] = {5, -3, 100000, 0, 42, -70000, 7, 42};
constexpr long kCount = sizeof kValues / sizeof kValues[0];

class ForeignIndexTest : public Index4Test {
 protected:
  // x.dbf (A integer, NAME C(8)) and x.cdx as another engine leaves them. The index is built by
  // this engine for a twin table whose A is a double, which gives tag A the 8-byte number keys
  // that other engines write for an integer field; x.dbf then gets the production-index flag, so
  // the index opens with the table.
  void makeFixture() {
    DATA4* twin = createTable("twin", {{"A", 'B'}, {"NAME", 'C', 8}});
    DATA4* x = createTable("x", {{"A", 'I'}, {"NAME", 'C', 8}});
    ASSERT_TRUE(twin && x);
    for (long i = 0; i < kCount; ++i) {
      const std::string name = "n" + std::to_string(i + 1);
      ASSERT_EQ(append(twin, {{"A", double(kValues[i])}, {"NAME", 0, name.c_str()}}), 0);
      ASSERT_EQ(append(x, {{"A", double(kValues[i])}, {"NAME", 0, name.c_str()}}), 0);
    }
    ASSERT_NE(createIndex(twin, "twin", {{"A", "A"}, {"NAME", "NAME"}}), nullptr);
    ASSERT_EQ(d4close(twin), 0);
    ASSERT_EQ(d4close(x), 0);
    writeFile(path("x.cdx"), readFile(path("twin.cdx")));
    Bytes dbf = readFile(path("x.dbf"));
    dbf[28] |= 0x01;
    writeFile(path("x.dbf"), dbf);
  }

  DATA4* openFixture() {
    c4.compatibility = 30;
    return d4open(&c4, path("x.dbf").c_str());
  }

  // The values of A in the order of tag A.
  static std::vector<long> valuesInTagOrder(DATA4* data) {
    std::vector<long> out;
    d4tagSelect(data, d4tag(data, "A"));
    for (int rc = d4top(data); rc == 0 && !d4eof(data); rc = d4skip(data, 1))
      out.push_back(f4long(d4field(data, "A")));
    return out;
  }

  static std::vector<long> sorted(std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  void expectSound(DATA4* data) {
    I4CHECK report;
    EXPECT_EQ(i4check(data->indexes, data, &report), 0) << report.problem;
  }
};

TEST_F(ForeignIndexTest, IntegerTagWithNumberKeysIsReadSoughtAndMaintained) {
  makeFixture();
  DATA4* x = openFixture();
  ASSERT_NE(x, nullptr) << error4code(&c4);
  ASSERT_NE(x->indexes, nullptr);
  TAG4* a = d4tag(x, "A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(t4keyLen(a), 8);
  std::vector<long> all(kValues, kValues + kCount);
  EXPECT_EQ(valuesInTagOrder(x), sorted(all));
  expectSound(x);

  // Seeks with integers given as numbers and as text, and with a value between two keys.
  d4tagSelect(x, a);
  EXPECT_EQ(d4seekDouble(x, 42), 0);
  EXPECT_EQ(d4recNo(x), 5);
  EXPECT_EQ(d4seek(x, "-70000"), 0);
  EXPECT_EQ(d4recNo(x), 6);
  EXPECT_EQ(d4seekDouble(x, 6.5), 2);  // after: on the next key, 7
  EXPECT_EQ(f4long(d4field(x, "A")), 7);

  // An append and a write keep the tag in its own encoding.
  ASSERT_EQ(append(x, {{"A", 6}, {"NAME", 0, "new"}}), 0);
  all.push_back(6);
  ASSERT_EQ(d4go(x, 1), 0);
  ASSERT_EQ(f4assignLong(d4field(x, "A"), -1), 0);
  ASSERT_EQ(d4write(x, 1), 0);
  all[0] = -1;
  EXPECT_EQ(valuesInTagOrder(x), sorted(all));
  d4tagSelect(x, a);
  EXPECT_EQ(d4seekDouble(x, 6), 0);
  EXPECT_EQ(d4recNo(x), kCount + 1);
  EXPECT_EQ(d4seekDouble(x, -1), 0);
  EXPECT_EQ(d4recNo(x), 1);
  EXPECT_NE(d4seekDouble(x, 5), 0);
  expectSound(x);

  // A rebuild writes the same encoding again, and the file reopens.
  ASSERT_EQ(d4reindex(x), 0);
  EXPECT_EQ(t4keyLen(d4tag(x, "A")), 8);
  expectSound(x);
  ASSERT_EQ(d4close(x), 0);
  x = openFixture();
  ASSERT_NE(x, nullptr) << error4code(&c4);
  EXPECT_EQ(valuesInTagOrder(x), sorted(all));
  expectSound(x);
  d4close(x);
}

// A key length that fits neither encoding of the expression is a damaged index, reported as such.
TEST_F(ForeignIndexTest, KeyLengthOfNeitherEncodingIsRefused) {
  makeFixture();
  Bytes cdx = readFile(path("x.cdx"));
  bool patched = false;
  for (size_t at = 1024; at + 1024 <= cdx.size() && !patched; at += 1024) {
    if (cdx[at + 512] == 'A' && cdx[at + 513] == 0) {  // the expression of tag A
      cdx[at + 12] = 6;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  writeFile(path("x.cdx"), cdx);
  EXPECT_EQ(openFixture(), nullptr);
  EXPECT_EQ(takeError(), E4_INDEX);
}

// Opened without a data handle (as `veld-table tags` does), an index takes the type of its keys
// from the table beside it: number, date and 8-byte integer keys are padded with zeros, character
// keys with blanks, so every key is found again.
TEST_F(ForeignIndexTest, IndexAloneTakesItsKeyFactsFromTheTableBesideIt) {
  makeFixture();
  DATA4* y = createTable("y", {{"B", 'B'}, {"D", 'D'}, {"C", 'C', 6}});
  ASSERT_NE(y, nullptr);
  const char* dates[] = {"20240101", "19991231", "20240101", "18000101"};
  for (long i = 0; i < 200; ++i) {
    ASSERT_EQ(append(y, {{"B", double(i % 17) * 256.0}, {"C", 0, i % 2 ? "ab" : "abc"}}), 0);
    ASSERT_EQ(d4go(y, i + 1), 0);
    f4assign(d4field(y, "D"), dates[i % 4]);
    ASSERT_EQ(d4write(y, i + 1), 0);
  }
  ASSERT_NE(createIndex(y, "y", {{"B", "B"}, {"D", "D"}, {"C", "C"}}), nullptr);
  ASSERT_EQ(d4close(y), 0);

  struct Case {
    const char* file;
    const char* tag;
    size_t keys;
  };
  const Case cases[] = {{"y.cdx", "B", 200}, {"y.cdx", "D", 200}, {"y.cdx", "C", 200},
                        {"x.cdx", "A", size_t(kCount)}, {"x.cdx", "NAME", size_t(kCount)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.tag);
    INDEX4* index = i4openFile(&c4, path(c.file).c_str());
    ASSERT_NE(index, nullptr) << error4code(&c4);
    TAG4* tag = i4tag(index, c.tag);
    ASSERT_NE(tag, nullptr);
    const std::vector<Entry> got = entries(tag);
    EXPECT_EQ(got.size(), c.keys);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(error4code(&c4), 0);
    EXPECT_EQ(i4closeLow(index), 0);
  }
}

}  // namespace
