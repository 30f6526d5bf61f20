// veld-table's index commands run as a separate process: building an index from --tag definitions,
// listing tags, records in tag order and seeks, rebuilding, checking (sound and damaged files), the
// index beside a table kept current by append and pack, and the refusals with their statuses.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/veld-table/veld_table_fixture.h"

namespace {

class IndexCommandsTest : public VeldTableFixture {
 protected:
  void imageTable() {
    ASSERT_EQ(tool({"create", "img.dbf", "imageID:I", "pathID:I", "fnHash:I", "Date:B"}), 0) << out_;
    const char* rows[][4] = {{"5", "1", "50", "3.5"}, {"3", "2", "30", "1.25"}, {"9", "1", "90", "7"}, {"1", "2", "10", "3.5"}};
    for (auto& r : rows) ASSERT_EQ(tool({"append", "img.dbf", r[0], r[1], r[2], r[3]}), 0) << out_;
    ASSERT_EQ(tool({"index", "img.dbf", "img.cdx", "--tag", "IID_IDX:imageID:.NOT. DELETED():20", "--tag",
                    "LOC_IDX:STR(pathID,11,0) + STR(fnHash,11,0):.NOT. DELETED()", "--tag", "DDATE_IDX:Date::0:10"}),
              0)
        << out_;
  }
};

TEST_F(IndexCommandsTest, BuildListSeekCheck) {
  imageTable();
  ASSERT_EQ(tool({"tags", "img.cdx"}), 0) << out_;
  EXPECT_TRUE(saw("IID_IDX    key imageID\n           filter .NOT. DELETED()\n           unique, key length 4, 4 keys"))
      << out_;
  EXPECT_TRUE(saw("DDATE_IDX  key Date\n           filter (none)\n           duplicates allowed, descending")) << out_;
  ASSERT_EQ(tool({"list", "img.dbf", "img.cdx", "IID_IDX"}), 0) << out_;
  EXPECT_EQ(out_, "4: IMAGEID=1 PATHID=2 FNHASH=10 DATE=3.5\n2: IMAGEID=3 PATHID=2 FNHASH=30 DATE=1.25\n"
                  "1: IMAGEID=5 PATHID=1 FNHASH=50 DATE=3.5\n3: IMAGEID=9 PATHID=1 FNHASH=90 DATE=7\n");
  ASSERT_EQ(tool({"list", "img.dbf", "img.cdx", "DDATE_IDX"}), 0);
  EXPECT_EQ(out_.substr(0, 2), "3:") << out_;
  EXPECT_EQ(tool({"seek", "img.dbf", "img.cdx", "LOC_IDX", "          2"}), 0);
  EXPECT_TRUE(saw("found (0)\n4: IMAGEID=1")) << out_;
  EXPECT_EQ(tool({"seek", "img.dbf", "img.cdx", "IID_IDX", "4"}), 1);
  EXPECT_TRUE(saw("not found, positioned after (2)\n1: IMAGEID=5")) << out_;
  EXPECT_EQ(tool({"seek", "img.dbf", "img.cdx", "IID_IDX", "10"}), 1);
  EXPECT_TRUE(saw("end of file (3)")) << out_;
  EXPECT_EQ(tool({"check", "img.dbf", "img.cdx"}), 0) << out_;
  EXPECT_TRUE(saw("img.cdx: tag LOC_IDX: 4 keys") && saw("img.cdx: sound")) << out_;
  EXPECT_EQ(tool({"reindex", "img.dbf", "img.cdx"}), 0) << out_;
}

// A table that another engine has written to carries the production-index flag, so the table opens
// its index itself: the commands use that index instead of opening it a second time.
TEST_F(IndexCommandsTest, TableWithTheProductionFlagUsesTheIndexItOpened) {
  imageTable();
  {
    std::fstream f(dir_ / "img.dbf", std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(28);
    char flags = 0;
    f.read(&flags, 1);
    flags |= 0x01;
    f.seekp(28);
    f.write(&flags, 1);
  }
  ASSERT_EQ(tool({"list", "img.dbf", "img.cdx", "IID_IDX"}), 0) << out_;
  EXPECT_EQ(out_.substr(0, 2), "4:") << out_;
  EXPECT_EQ(tool({"seek", "img.dbf", "img.cdx", "IID_IDX", "9"}), 0) << out_;
  EXPECT_TRUE(saw("found (0)\n3: IMAGEID=9")) << out_;
  EXPECT_EQ(tool({"check", "img.dbf", "img.cdx"}), 0) << out_;
  // The number keys of the descending date tag end in zero bytes; counted without the table
  // handle, they are still all there.
  EXPECT_EQ(tool({"tags", "img.cdx"}), 0) << out_;
  EXPECT_TRUE(saw("duplicates allowed, descending, key length 8, 4 keys")) << out_;
}

TEST_F(IndexCommandsTest, ChangesKeepTheIndexBesideCurrent) {
  imageTable();
  ASSERT_EQ(tool({"append", "img.dbf", "7", "3", "70", "2"}), 0) << out_;
  ASSERT_EQ(tool({"list", "img.dbf", "img.cdx", "IID_IDX"}), 0);
  EXPECT_TRUE(saw("1: IMAGEID=5 PATHID=1 FNHASH=50 DATE=3.5\n5: IMAGEID=7")) << out_;
  ASSERT_EQ(tool({"pack", "img.dbf"}), 0) << out_;
  EXPECT_EQ(tool({"check", "img.dbf", "img.cdx"}), 0) << out_;
}

TEST_F(IndexCommandsTest, DamagedIndexAndRefusals) {
  imageTable();
  // A node offset pointing outside the file.
  {
    std::fstream f(dir_ / "img.cdx", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(1024);
    const char root[4] = {0, 0, 0, 0x10};
    f.write(root, 4);
  }
  EXPECT_EQ(tool({"check", "img.dbf", "img.cdx"}), 1);
  EXPECT_TRUE(saw("-310")) << out_;
  EXPECT_EQ(tool({"tags", "img.cdx"}), 1);
  EXPECT_TRUE(saw("-310") && saw("img.cdx")) << out_;
  EXPECT_EQ(tool({"index", "img.dbf", "x.cdx", "--tag", "A:imageID::0:1"}), 1);
  EXPECT_TRUE(saw("-350")) << out_;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.cdx"));
  EXPECT_EQ(tool({"index", "img.dbf", "x.cdx", "--tag", "nameonly"}), 2);
  EXPECT_EQ(tool({"index", "img.dbf", "x.cdx", "--tag", "A:pathID::20"}), 1);  // two records share pathID 1
  EXPECT_TRUE(saw("equal keys")) << out_;
  EXPECT_EQ(tool({"seek", "img.dbf"}), 2);
}

}  // namespace
