// The catalog validator and the veld-catalog tool: a catalog built through the operations is sound,
// a counter behind the stored IDs and a missing index are reported, and the tool's create, check
// and dump --json work on a directory (the JSON read back by Python's parser).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "catalog_fixture.h"
#include "imagedb/catalog_check.h"

namespace veld::imagedb_test {
namespace {

class CatalogCheckTest : public CatalogDir {
 protected:
  void Fill() {
    auto db = OpenCatalog();
    for (int i = 0; i < 40; ++i) {
      VELD_IDB::ImageRecord r;
      r.path = W("C:\\d" + std::to_string(i % 3) + "\\image-with-a-long-enough-name-" + std::to_string(i) + ".jpg");
      r.Date = 38000 + i % 7;
      db->AddImage(r);
    }
    VELD_IDB::AlbumRecord a;
    a.title = u"A";
    db->AddAlbum(a);
    for (int i = 1; i <= 10; ++i) db->AddAlbumImage(1, i);
  }
  static std::string Joined(const VELD_DB::CatalogCheck& c) {
    std::string all;
    for (const std::string& p : c.problems) all += p + "\n";
    return all;
  }
};

TEST_F(CatalogCheckTest, BuiltCatalogIsSound) {
  Fill();
  const VELD_DB::CatalogCheck check = VELD_DB::CheckCatalog(dir());
  EXPECT_TRUE(check.sound()) << Joined(check);
  EXPECT_EQ(check.notes.size(), 12u);
}

TEST_F(CatalogCheckTest, CounterBehindTheStoredIDsAndMissingIndexAreReported) {
  Fill();
  std::string admin = ReadBytes("administrativeInfo.dbf");
  const uint32_t first = U16At(admin, 8);
  admin[first + 57] = 40;  // imageID counter 40 while image 40 exists
  WriteBytes("administrativeInfo.dbf", admin);
  Remove("albumImagesTable.cdx");
  const std::string all = Joined(VELD_DB::CheckCatalog(dir()));
  EXPECT_NE(all.find("counter imageID 40 is not above the largest imageID stored, 40"), std::string::npos) << all;
  EXPECT_NE(all.find("albumImagesTable: compound index missing"), std::string::npos) << all;
}

TEST_F(CatalogCheckTest, ToolCreatesChecksAndDumps) {
  const std::string tool = std::string(VELD_BINARY_DIR) + "/tools/veld-catalog";
  const std::string quiet = " >/dev/null 2>&1";
  ASSERT_EQ(std::system((tool + " create '" + dir() + "'" + quiet).c_str()), 0);
  EXPECT_TRUE(Exists("imageTable.cdx"));
  EXPECT_EQ(std::system((tool + " check '" + dir() + "'" + quiet).c_str()), 0);
  const std::string json = File("dump.json");
  ASSERT_EQ(std::system((tool + " dump --json '" + dir() + "' > '" + json + "'").c_str()), 0);
  const std::string read = "/usr/bin/python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
                           "t={x['name']: x for x in d['tables']}; "
                           "assert len(t) == 12; assert t['administrativeInfo']['rows'][0]['VERSION'] == 2.0; "
                           "assert t['imageTable']['tags'][0]['filter'] == '.NOT. DELETED()'\" '" +
                           json + "'";
  EXPECT_EQ(std::system(read.c_str()), 0);
  EXPECT_NE(std::system((tool + " dump" + quiet).c_str()), 0);
  Remove("imageTable.cdx");
  EXPECT_NE(std::system((tool + " check '" + dir() + "'" + quiet).c_str()), 0);
}

}  // namespace
}  // namespace veld::imagedb_test
