// The table base's own operations for the catalog's other users: backups of a table (the image
// table with its memo), the table closed afterwards, pack dropping deleted records with the index
// rebuilt, reindex, and unique tags refusing a second row with the same key.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "imagedb/catalog_check.h"
#include "engine/engine.h"
#include "imagedb/tables.h"

namespace veld::imagedb_test {
namespace {

// The five images have names over 32 units, so each writes an extName memo and the image table's
// memo file has content to back up.
class TableLifecycle : public CatalogDir {
 protected:
  void SetUp() override {
    CatalogDir::SetUp();
    db_ = OpenCatalog();
    for (int i = 1; i <= 5; ++i) {
      VELD_IDB::ImageRecord r;
      r.path = W("C:\\p\\a-file-name-longer-than-thirty-two-units-" + std::to_string(i) + ".jpg");
      db_->AddImage(r);
    }
  }
  void TearDown() override {
    db_.reset();
    CatalogDir::TearDown();
  }
  std::unique_ptr<VELD_IDB::VELD_ImageDataBase> db_;
};

TEST_F(TableLifecycle, BackupCopiesDataAndMemoAndLeavesTheTableClosed) {
  VELD_DB::CImageTable* images = db_->imageTable();
  // CopyBackup copies .dbf to .bak and the .fpt memo to .fpk, then leaves the table closed with
  // data() null.
  images->CopyBackup(false);
  EXPECT_EQ(images->data(), nullptr);
  EXPECT_EQ(ReadBytes("imageTable.bak"), ReadBytes("imageTable.dbf"));
  EXPECT_EQ(ReadBytes("imageTable.fpk"), ReadBytes("imageTable.fpt"));
  // More than 512 bytes shows the five memos were actually written.
  EXPECT_GT(ReadBytes("imageTable.fpk").size(), 512u);
  // Once the table is closed, a lookup raises E4_PARM_NULL instead of answering.
  const Raised r = Catch([&] { db_->FindImageID(u"C:\\p\\x.jpg"); });
  EXPECT_EQ(r.code, E4_PARM_NULL);
  EXPECT_EQ(r.message, "Engine Error -935 .\\Tables 72");
  images->Pack();  // nothing open: nothing to do
  db_->pathnameTable()->CopyBackup(false);
  EXPECT_EQ(ReadBytes("pathnameTable.bak"), ReadBytes("pathnameTable.dbf"));
  // The pathname table has no memo file, so no .fpk appears.
  EXPECT_FALSE(Exists("pathnameTable.fpk"));
  db_.reset();
  db_ = OpenCatalog();
  // Reopening the catalog opens the table again, and the lookups work.
  EXPECT_EQ(db_->FindImageID(W("C:\\p\\a-file-name-longer-than-thirty-two-units-3.jpg")), 3);
}

TEST_F(TableLifecycle, PackDropsDeletedRecordsAndRebuildsTheIndex) {
  VELD_DB::CImageTable* images = db_->imageTable();
  DATA4* d = images->data();
  // Record 2 is marked deleted and written before packing.
  ASSERT_EQ(d4go(d, 2), 0);
  d4delete(d);
  ASSERT_EQ(d4write(d, -1), 0);
  images->Pack();
  // Pack removes the deleted record, and the index is rebuilt to match: image 5 is still found at
  // its new position, while image 2 is gone.
  EXPECT_EQ(d4recCount(d), 4);
  EXPECT_EQ(db_->FindImageID(W("C:\\p\\a-file-name-longer-than-thirty-two-units-2.jpg")), 0);
  EXPECT_EQ(db_->FindImageID(W("C:\\p\\a-file-name-longer-than-thirty-two-units-5.jpg")), 5);
  images->Reindex();
  EXPECT_EQ(db_->FindImageID(W("C:\\p\\a-file-name-longer-than-thirty-two-units-4.jpg")), 4);
  db_.reset();
  const VELD_DB::CatalogCheck check = VELD_DB::CheckCatalog(dir());
  // With the catalog closed, the whole-catalog check must report no problems after pack and
  // reindex.
  for (const std::string& problem : check.problems) ADD_FAILURE() << problem;
}

TEST_F(TableLifecycle, UniqueTagsRefuseASecondRowWithTheSameKey) {
  struct Case {
    const char* what;
    VELD_DB::CTableBase* table;
    std::vector<std::pair<const char*, long>> fields;
  };
  // This AddAlbumImage creates the row album 1, image 10, order 1, which the album cases below
  // collide with.
  db_->AddAlbumImage(1, 10);
  const Case cases[] = {
      {"image ID", db_->imageTable(), {{"imageID", 1}}},
      {"album and order", db_->albumImagesTable(), {{"albumID", 1}, {"imageID", 11}, {"albumOrder", 1}}},
      {"album and image", db_->albumImagesTable(), {{"albumID", 1}, {"imageID", 10}, {"albumOrder", 2}}},
      {"path ID", db_->pathnameTable(), {{"pathID", 1}}},
  };
  // Each case appends a raw row that repeats a unique key. d4append must return R4_UNIQUE and
  // leave the record count unchanged.
  for (const Case& c : cases) {
    DATA4* d = c.table->data();
    const long before = d4recCount(d);
    d4appendStart(d, 0);
    d4blank(d);
    for (const auto& [name, value] : c.fields) f4assignLong(d4field(d, name), value);
    EXPECT_EQ(d4append(d), R4_UNIQUE) << c.what;
    EXPECT_EQ(d4recCount(d), before) << c.what;
  }
  // Many rows for one album and many for one image are fine.
  db_->AddAlbumImage(1, 11);
  db_->AddAlbumImage(2, 10);
  EXPECT_EQ(d4recCount(db_->albumImagesTable()->data()), 3);
}

}  // namespace
}  // namespace veld::imagedb_test
