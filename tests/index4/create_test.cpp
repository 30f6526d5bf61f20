// Index creation: the empty album table's index byte for byte, header and directory layout, builds
// over existing records (unique settings, filters, descending), bad tag definitions, and reopening.
#include <algorithm>

#include "tests/index4/index4_fixture.h"

namespace {

class CreateTest : public Index4Test {
 protected:
  DATA4* albumTable() {
    // The field list follows the catalog's album table, with one field per AlbumRecord member.
    return createTable("albumTable", {{"albumID", 'I', 4},
                                      {"title", 'W', 520},
                                      {"titleHash", 'I', 4},
                                      {"descript", 'W', 520},
                                      {"MPVFile", 'W', 520},
                                      {"MPV_Date", 'B'},
                                      {"cover_ID", 'I', 4},
                                      {"type", 'I', 4},
                                      {"imagesPP", 'I', 4}});
  }
};

// Checks the fixed bytes of an empty leaf node at offset at, and checks that its 512-byte block is
// zero after the 24-byte header.
void expectEmptyLeaf(const Bytes& f, size_t at) {
  EXPECT_EQ(f[at], 3);
  EXPECT_EQ(f[at + 2], 0);
  EXPECT_EQ(f[at + 4], 0xFF);
  EXPECT_EQ(f[at + 11], 0xFF);
  EXPECT_EQ(f[at + 12] | (f[at + 13] << 8), 488);
  EXPECT_EQ(f[at + 14] | (f[at + 15] << 8) | (f[at + 16] << 16) | (f[at + 17] << 24), 0x3FFFF);
  EXPECT_EQ(f[at + 18], 7);
  EXPECT_EQ(f[at + 19], 7);
  EXPECT_EQ(f[at + 20], 18);
  EXPECT_EQ(f[at + 21], 3);
  EXPECT_EQ(f[at + 22], 3);
  EXPECT_EQ(f[at + 23], 3);
  EXPECT_TRUE(std::all_of(f.begin() + at + 24, f.begin() + at + 512, [](unsigned char b) { return b == 0; }));
}

TEST_F(CreateTest, EmptyAlbumTableIndexNodeForNode) {
  DATA4* data = albumTable();
  ASSERT_NE(data, nullptr);
  INDEX4* index = createIndex(data, "albumTable",
                              {{"AID_IDX", "albumID", ".NOT. DELETED()", 20}, {"hash_IDX", "titleHash", ".NOT. DELETED()", 0}});
  ASSERT_NE(index, nullptr) << c4.errorCode;
  ASSERT_EQ(i4close(index), 0);
  const Bytes f = readFile(path("albumTable.cdx"));
  // 4608 bytes is nine 512-byte blocks. The directory header holds 0 to 1023, the two tag headers
  // hold 1024 and 2048, and the leaves sit at 3072 (directory), 3584 and 4096.
  ASSERT_EQ(f.size(), 4608u);
  // Directory header.
  EXPECT_EQ(le32(f, 0), 3072u);
  EXPECT_EQ(le32(f, 4), 0u);
  EXPECT_EQ(le16(f, 12), 10u);
  EXPECT_EQ(f[14], 0xE0);
  EXPECT_EQ(f[15], 1);
  const Bytes dirTail = {1, 0, 1, 0, 0, 0, 1, 0};
  EXPECT_TRUE(std::equal(dirTail.begin(), dirTail.end(), f.begin() + 504));
  EXPECT_TRUE(std::all_of(f.begin() + 512, f.begin() + 1024, [](unsigned char b) { return b == 0; }));
  // Tag headers in definition order.
  struct Tag {
    size_t at;
    uint32_t root;
    unsigned char type;
    const char* expr;
  } tags[] = {{1024, 3584, 0x69, "albumID"}, {2048, 4096, 0x68, "titleHash"}};
  // A tag header holds its expression at +512, and its filter follows the expression's NUL.
  // exprLen counts that NUL: "albumID" gives 8.
  for (const Tag& t : tags) {
    EXPECT_EQ(le32(f, t.at), t.root);
    EXPECT_EQ(le16(f, t.at + 12), 4u);
    EXPECT_EQ(f[t.at + 14], t.type);
    EXPECT_EQ(f[t.at + 15], 1);
    const uint32_t exprLen = static_cast<uint32_t>(std::strlen(t.expr)) + 1;
    EXPECT_EQ(le16(f, t.at + 510), exprLen);
    EXPECT_EQ(le16(f, t.at + 504), exprLen);
    EXPECT_EQ(le16(f, t.at + 506), 16u);
    EXPECT_EQ(le16(f, t.at + 502), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&f[t.at + 512]), t.expr);
    EXPECT_STREQ(reinterpret_cast<const char*>(&f[t.at + 512 + exprLen]), ".NOT. DELETED()");
    EXPECT_TRUE(std::all_of(f.begin() + t.at + 16, f.begin() + t.at + 494, [](unsigned char b) { return b == 0; }));
  }
  // Directory root leaf.
  const size_t d = 3072;
  EXPECT_EQ(le16(f, d), 3u);
  EXPECT_EQ(le16(f, d + 2), 2u);
  EXPECT_EQ(le32(f, d + 4), 0xFFFFFFFFu);
  EXPECT_EQ(le32(f, d + 8), 0xFFFFFFFFu);
  EXPECT_EQ(le16(f, d + 12), 467u);
  EXPECT_EQ(le32(f, d + 14), 0xFFFFu);
  EXPECT_EQ(f[d + 18], 0x0F);
  EXPECT_EQ(f[d + 19], 0x0F);
  EXPECT_EQ(f[d + 20], 16);
  EXPECT_EQ(f[d + 21], 4);
  EXPECT_EQ(f[d + 22], 4);
  EXPECT_EQ(f[d + 23], 3);
  const Bytes entries = {0x00, 0x04, 0x30, 0x00, 0x08, 0x20};
  EXPECT_TRUE(std::equal(entries.begin(), entries.end(), f.begin() + d + 24));
  // The two names sit packed at the end of the block: 8 + 7 = 15 bytes, with AID_IDX last.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[d + 512 - 15]), 15), "HASH_IDXAID_IDX");
  expectEmptyLeaf(f, 3584);
  expectEmptyLeaf(f, 4096);
}

TEST_F(CreateTest, HeadersInDefinitionOrderDirectoryInNameOrder) {
  DATA4* data = createTable("t", {{"a", 'I', 4}, {"b", 'I', 4}});
  ASSERT_NE(data, nullptr);
  INDEX4* index = createIndex(data, "t", {{"zeta_long_name", "a"}, {"Alpha", "b"}});
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(i4close(index), 0);
  const Bytes f = readFile(path("t.cdx"));
  EXPECT_STREQ(reinterpret_cast<const char*>(&f[1024 + 512]), "a");
  EXPECT_STREQ(reinterpret_cast<const char*>(&f[2048 + 512]), "b");
  INDEX4* again = i4open(data, path("t.cdx").c_str());
  ASSERT_NE(again, nullptr);
  std::vector<std::string> names;
  for (TAG4* t = again->tags; t; t = t->next) names.push_back(t4alias(t));
  // Tag headers keep the order of definition, but reopened tags come in directory name order, cut
  // to ten characters.
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "ZETA_LONG_"}));  // directory order, 10 characters
  // The lookup name is cut to ten characters too, so "zeta_long_name_too" finds the header at
  // 1024.
  EXPECT_EQ(i4tag(again, "zeta_long_name_too")->headerPos, 1024u);
}

TEST_F(CreateTest, BuildOverRecordsOrdersKeysAndAppliesFilters) {
  DATA4* data = createTable("t", {{"n", 'I', 4}, {"d", 'B'}, {"s", 'C', 6}});
  ASSERT_NE(data, nullptr);
  const long values[] = {5, -3, 5, 1000000, 0, 7};
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(append(data, {{"n", static_cast<double>(values[i])}, {"d", values[i] * 0.5}}, i == 3), 0);
  INDEX4* index = createIndex(data, "t", {{"N", "n"}, {"LIVE", "n", ".NOT. DELETED()"}, {"DOWN", "d", nullptr, 0, 10}});
  ASSERT_NE(index, nullptr) << c4.errorCode;
  const std::vector<Entry> n = entries(i4tag(index, "N"));
  // Keys are ascending, and equal keys keep record order: 5 appears in records 1 and 3.
  const std::vector<Entry> expect = {{intKey(-3), 2}, {intKey(0), 5}, {intKey(5), 1}, {intKey(5), 3}, {intKey(7), 6}, {intKey(1000000), 4}};
  EXPECT_EQ(n, expect);
  const std::vector<Entry> live = entries(i4tag(index, "LIVE"));
  EXPECT_EQ(live.size(), 5u);  // record 4 is deleted
  // The descending setting 10 is kept on the tag as descending 1.
  EXPECT_EQ(i4tag(index, "DOWN")->descending, 1);
  I4CHECK report;
  EXPECT_EQ(i4check(index, data, &report), 0) << report.problem;
}

TEST_F(CreateTest, UniqueSettingsOverDuplicateKeys) {
  struct Case {
    short unique;
    int result;  // error code left in the context
  } cases[] = {{20, R4_UNIQUE}, {15, R4_UNIQUE}, {E4_UNIQUE, E4_UNIQUE}, {E4_CANDIDATE, E4_UNIQUE}};
  for (const Case& c : cases) {
    // Each case gets its own table file.
    const std::string name = "u" + std::to_string(c.unique + 1000);
    DATA4* data = createTable(name, {{"n", 'I', 4}});
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(append(data, {{"n", 1}}), 0);
    ASSERT_EQ(append(data, {{"n", 1}}), 0);
    // Settings 20 and 15 fail the build with R4_UNIQUE, and E4_UNIQUE and E4_CANDIDATE fail it
    // with E4_UNIQUE. In every case no .cdx file is left behind.
    EXPECT_EQ(createIndex(data, name, {{"N", "n", nullptr, c.unique}}), nullptr);
    EXPECT_EQ(takeError(), c.result) << c.unique;
    EXPECT_FALSE(std::filesystem::exists(path(name + ".cdx"))) << "a failed build leaves no index behind";
    EXPECT_EQ(d4close(data), 0);
  }
  // 25 keeps the first of the equal keys.
  DATA4* data = createTable("keep", {{"n", 'I', 4}});
  ASSERT_EQ(append(data, {{"n", 1}}), 0);
  ASSERT_EQ(append(data, {{"n", 1}}), 0);
  INDEX4* index = createIndex(data, "keep", {{"N", "n", nullptr, 25}});
  ASSERT_NE(index, nullptr);
  // Setting 25 keeps one entry, for record 1, and the index still passes the check.
  EXPECT_EQ(entries(i4tag(index, "N")), (std::vector<Entry>{{intKey(1), 1}}));
  I4CHECK report;
  EXPECT_EQ(i4check(index, data, &report), 0) << report.problem;
}

TEST_F(CreateTest, BadTagDefinitions) {
  DATA4* data = createTable("t", {{"n", 'I', 4}, {"s", 'C', 10}});
  ASSERT_NE(data, nullptr);
  // 302 characters.
  const std::string longExpr = "n+" + std::string(300, '1');
  struct Case {
    TagSpec tag;
    int code;
  } cases[] = {
      {{"A", "n", "n + 1"}, E4_CREATE},                 // filter not logical
      {{"A", "n", nullptr, 0, 1}, E4_TAG_INFO},         // descending 1
      {{"A", "n", nullptr, 7}, E4_TAG_INFO},            // unique setting 7
      {{"A", "", nullptr}, E4_TAG_INFO},                // no expression
      {{"A", longExpr.c_str()}, E4_TAG_INFO},           // expression too long
      {{"A", "nofield"}, E4_FIELD_NAME},                // expression errors
      {{"A", "(s"}, E4_RIGHT_MISSING},
  };
  for (const Case& c : cases) {
    // Each bad definition fails with its own error code and leaves no bad.cdx behind.
    EXPECT_EQ(createIndex(data, "bad", {c.tag}), nullptr) << c.tag.expr;
    EXPECT_EQ(takeError(), c.code) << c.tag.expr;
    EXPECT_FALSE(std::filesystem::exists(path("bad.cdx")));
  }
}

TEST_F(CreateTest, ProductionIndexSetsTheTableFlagAndOpensWithTheTable) {
  DATA4* data = createTable("prod", {{"n", 'I', 4}});
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(append(data, {{"n", 9}}), 0);
  const std::vector<TAG4INFO> tags = tagList({{"N", "n", nullptr, 20}});
  // A null name creates the production index. Closing it alone returns E4_NOT_SUPPORTED, and that
  // error is cleared before closing the table.
  INDEX4* index = i4create(data, nullptr, tags.data());
  ASSERT_NE(index, nullptr) << c4.errorCode;
  EXPECT_EQ(i4close(index), E4_NOT_SUPPORTED);
  takeError();
  ASSERT_EQ(d4close(data), 0);
  // Creating it set bit 0 of byte 28 in the table file, so d4open opens the index with the table.
  EXPECT_EQ(readFile(path("prod.dbf"))[28] & 1, 1);
  // With the context default also at 20, the reopened tag reports 20 and refuses a second 9.
  c4.errDefaultUnique = 20;
  data = d4open(&c4, path("prod.dbf").c_str());
  ASSERT_NE(data, nullptr) << c4.errorCode;
  ASSERT_NE(data->indexes, nullptr);
  EXPECT_EQ(t4unique(d4tag(data, "N")), 20);
  EXPECT_EQ(append(data, {{"n", 9}}), R4_UNIQUE);
  EXPECT_EQ(d4recCount(data), 1);
}

// A production index may be created on a shared handle when the data file is of the Visual
// FoxPro style, whatever style the context would give new files; other files need an exclusive open.
TEST_F(CreateTest, ProductionIndexOnASharedHandleFollowsTheFileStyle) {
  struct Case {
    const char* what;
    short fileStyle;     // compatibility the table is created with
    short contextStyle;  // compatibility when the index is created
    int expected;        // 0 or the error
  };
  const Case cases[] = {
      {"Visual FoxPro file, context set to FoxPro 2.x", 30, 25, 0},
      {"FoxPro 2.x file, context set to Visual FoxPro", 25, 30, E4_INDEX_CREATE_ACCESS},
      {"Visual FoxPro file and context", 30, 30, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "style" + std::to_string(++n);
    // The table is created in one style, then reopened shared in that same style. Only then is the
    // context switched before i4create, so the result depends on the file's style.
    DATA4* created = create(name + ".dbf", {{"N", 'N', 5}}, c.fileStyle);
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(d4close(created), 0);
    c4.compatibility = c.fileStyle;
    c4.accessMode = OPEN4_DENY_NONE;
    DATA4* data = d4open(&c4, path(name + ".dbf").c_str());
    ASSERT_NE(data, nullptr);
    c4.compatibility = c.contextStyle;
    const std::vector<TAG4INFO> tags = tagList({{"N", "N"}});
    INDEX4* index = i4create(data, nullptr, tags.data());
    EXPECT_EQ(index != nullptr ? 0 : takeError(), c.expected);
    d4close(data);
  }
}

}  // namespace
