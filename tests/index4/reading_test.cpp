// Reading index files that this system does not write itself: a single-tag file, the block-size
// extension in the header, other collations; and damaged files refused with -310 and the file name.
#include <functional>

#include "engine/code4/error4loc.h"
#include "tests/index4/index4_fixture.h"

namespace {

class ReadingTest : public Index4Test {
 protected:
  // t.dbf with 30 records and t.cdx with one tag N on n; returns the index file's bytes.
  Bytes oneTagIndex() {
    data = createTable("t", {{"n", 'I', 4}});
    EXPECT_NE(data, nullptr);
    for (long i = 1; i <= 30; ++i) EXPECT_EQ(append(data, {{"n", static_cast<double>(i * 3)}}), 0);
    INDEX4* index = createIndex(data, "t", {{"N", "n"}});
    EXPECT_NE(index, nullptr);
    EXPECT_EQ(i4close(index), 0);
    return readFile(path("t.cdx"));
  }
  // Opens name for the table: the tag N's keys, or the error code in *error.
  std::vector<Entry> open(const std::string& name, int* error) {
    *error = 0;
    INDEX4* index = i4open(data, path(name).c_str());
    if (!index) {
      *error = takeError();
      return {};
    }
    std::vector<Entry> out = entries(index->tags);
    i4close(index);
    return out;
  }

  DATA4* data = nullptr;
};

TEST_F(ReadingTest, SingleTagFileAndBlockSizeExtension) {
  const Bytes compound = oneTagIndex();
  int error = 0;
  const std::vector<Entry> expected = open("t.cdx", &error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(expected.size(), 30u);
  // The tag's own header at offset 0, type code without the compound bit: a single-tag file.
  Bytes single = compound;
  std::copy(compound.begin() + 1024, compound.begin() + 2048, single.begin());
  single[14] = 0x20;
  writeFile(path("single.cdx"), single);
  EXPECT_EQ(open("single.cdx", &error), expected);
  EXPECT_EQ(error, 0);
  INDEX4* index = i4open(data, path("single.cdx").c_str());
  ASSERT_NE(index, nullptr);
  EXPECT_STREQ(t4alias(index->tags), "SINGLE");
  i4close(index);
  // The block-size extension with 512-byte blocks and multiplier 1 reads as before.
  Bytes extended = compound;
  cdx4put32(&extended[16], 0xABCD);
  cdx4put32(&extended[20], 512);
  cdx4put32(&extended[24], 1);
  writeFile(path("ext.cdx"), extended);
  EXPECT_EQ(open("ext.cdx", &error), expected);
  EXPECT_EQ(error, 0);
}

TEST_F(ReadingTest, OtherCollationsAreRefused) {
  const Bytes compound = oneTagIndex();
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"GENERAL", E4_NOT_SUPPORTED}, {"CB00002", E4_NOT_SUPPORTED}, {"WHATEVER", E4_INDEX}};
  for (const Case& c : cases) {
    Bytes f = compound;
    std::fill(f.begin() + 1024 + 494, f.begin() + 1024 + 502, 0);
    std::memcpy(&f[1024 + 494], c.name, std::min<size_t>(std::strlen(c.name), 8));
    writeFile(path("coll.cdx"), f);
    int error = 0;
    open("coll.cdx", &error);
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST_F(ReadingTest, DamagedFilesGiveNotACorrectIndexFile) {
  const Bytes good = oneTagIndex();
  const uint32_t root = le32(good, 1024);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
  } cases[] = {
      {"directory root 0xFFFFFFFF", [](Bytes& f) { cdx4put32(&f[0], 0xFFFFFFFFu); }},
      {"type code below 32", [](Bytes& f) { f[14] = 0x10; }},
      {"tag root outside the file", [](Bytes& f) { cdx4put32(&f[1024], 0x100000); }},
      {"tag root not on a block", [root](Bytes& f) { cdx4put32(&f[1024], root + 7); }},
      {"tag root is the header", [](Bytes& f) { cdx4put32(&f[1024], 1024); }},
      {"key length of another expression", [](Bytes& f) { cdx4put16(&f[1024 + 12], 8); }},
      {"leaf key count beyond its room", [root](Bytes& f) { cdx4put16(&f[root + 2], 400); }},
      {"directory entry pointing past the end", [](Bytes& f) { f[2048 + 25] = 0x7F; }},
      {"filter that is not logical", [](Bytes& f) {
         f[1024 + 14] |= 0x08;
         std::memcpy(&f[1024 + 512 + 2], "n\0", 2);
         cdx4put16(&f[1024 + 504], 2);
         cdx4put16(&f[1024 + 506], 2);
       }},
      {"file shorter than a header", [](Bytes& f) { f.resize(700); }},
  };
  for (const Case& c : cases) {
    Bytes f = good;
    c.spoil(f);
    writeFile(path("bad.cdx"), f);
    INDEX4* index = i4open(data, path("bad.cdx").c_str());
    if (index) {
      // Damage below the headers shows when the tree is read.
      entries(index->tags);
      i4close(index);
    }
    EXPECT_EQ(c4.errorCode, E4_INDEX) << c.what;
    EXPECT_NE(c4.errorCode2, 0) << c.what;
    takeError();
  }
}

}  // namespace
