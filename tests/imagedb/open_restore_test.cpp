// What construction decides: keeping a current catalog, re-creating one older than 2.0, restoring
// from backups when a data file is missing (only when every backup exists) or damaged, directories
// given with or without a trailing separator, temporary catalogs, and the existence tests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "catalog_fixture.h"
#include "engine/engine.h"
#include "imagedb/tables.h"

namespace veld::imagedb_test {
namespace {

using VELD_IDB::AlbumRecord;
using VELD_IDB::ImageRecord;
using VELD_IDB::kCatalogTableNames;

// Exercises what catalog construction does with the files already in a directory. Helpers add
// images and albums, copy each table's .dbf to .bak and the image memo .fpt to .fpk as backups,
// overwrite the version double in administrativeInfo's first record, and count records. Each test
// builds a catalog in one scope and changes files between scopes. It then reopens the catalog and
// checks which data was kept, restored from backups, recreated empty, or left alone with the error
// logged.
class OpenRestore : public CatalogDir {
 protected:
  void AddImage(VELD_IDB::VELD_ImageDataBase& db, const char* path) {
    ImageRecord r;
    r.path = W(path);
    db.AddImage(r);
  }
  void AddAlbum(VELD_IDB::VELD_ImageDataBase& db, const char* title) {
    AlbumRecord a;
    a.title = W(title);
    db.AddAlbum(a);
  }
  // Byte copies of every table's data file (and the image memo) as the catalog's backups.
  void MakeBackups() {
    for (const char* name : kCatalogTableNames) Copy(std::string(name) + ".dbf", std::string(name) + ".bak");
    Copy("imageTable.fpt", "imageTable.fpk");
  }
  void SetVersion(double version) {
    std::string dbf = ReadBytes("administrativeInfo.dbf");
    // The version sits right after the first record's deletion flag, at header length + 1.
    std::memcpy(dbf.data() + U16At(dbf, 8) + 1, &version, 8);
    WriteBytes("administrativeInfo.dbf", dbf);
  }
  long Records(VELD_DB::CTableBase* table) { return d4recCount(table->data()); }
};

TEST_F(OpenRestore, VersionTwoIsKeptAndOlderCatalogsAreRecreated) {
  {
    auto db = OpenCatalog();
    AddImage(*db, "C:\\a\\1.jpg");
    AddAlbum(*db, "kept");
  }
  SetVersion(2.0);
  {
    auto db = OpenCatalog();
    EXPECT_EQ(db->FindImageID(u"C:\\a\\1.jpg"), 1);
    EXPECT_EQ(db->GetAlbum(1).title, u"kept");
  }
  // Below 2.0 the catalog is rebuilt: every table is emptied, the two administrative records are
  // back, and the counters restart at 1.
  SetVersion(1.5);
  auto db = OpenCatalog();
  EXPECT_EQ(db->administrativeInfo()->Version(), 2.0);
  EXPECT_EQ(Records(db->imageTable()), 0);
  EXPECT_EQ(Records(db->albumTable()), 0);
  EXPECT_EQ(Records(db->pathnameTable()), 0);
  EXPECT_EQ(Records(db->administrativeInfo()), 2);
  EXPECT_EQ(db->administrativeInfo()->NextID("imageID", false), 1);
  EXPECT_EQ(db->context()->safety, 1);
}

TEST_F(OpenRestore, MissingDataFileWithAllBackupsRestoresEveryTable) {
  {
    auto db = OpenCatalog();
    // This path is looked up below in upper case, which still matches because comparison ignores
    // ASCII case.
    AddImage(*db, "C:\\a\\long-name-of-more-than-thirty-two-units.jpg");
    AddAlbum(*db, "backed up");
  }
  MakeBackups();
  {
    auto db = OpenCatalog();
    AddImage(*db, "C:\\b\\2.jpg");
    AddAlbum(*db, "after backup");
  }
  // Losing one data file restores every table from backups, so the album and path added after the
  // backup are gone.
  Remove("imageTable.dbf");
  auto db = OpenCatalog();
  EXPECT_EQ(db->FindImageID(u"C:\\A\\LONG-NAME-OF-MORE-THAN-THIRTY-TWO-UNITS.JPG"), 1);
  EXPECT_EQ(Records(db->imageTable()), 1);
  EXPECT_EQ(db->GetAlbumIDs(), (std::vector<int32_t>{1}));  // albumTable came back from its backup too
  EXPECT_EQ(Records(db->pathnameTable()), 1);               // C:\b\ went with the restore
  EXPECT_EQ(db->context()->safety, 1);
}

TEST_F(OpenRestore, MissingBackupMeansNoRestore) {
  {
    auto db = OpenCatalog();
    AddImage(*db, "C:\\a\\1.jpg");
    AddAlbum(*db, "one");
  }
  MakeBackups();
  // With one backup missing nothing is restored: imageTable is recreated empty, albumTable keeps
  // both albums, and the unreset counter gives the next image ID 2.
  Remove("albumTable.bak");
  {
    auto db = OpenCatalog();
    AddAlbum(*db, "two");
  }
  Remove("imageTable.dbf");
  auto db = OpenCatalog();
  ASSERT_NE(db->imageTable(), nullptr);
  EXPECT_EQ(Records(db->imageTable()), 0);  // created empty, over its leftover .cdx and .fpt
  EXPECT_EQ(db->GetAlbumIDs(), (std::vector<int32_t>{1, 2}));
  AddImage(*db, "C:\\a\\1.jpg");
  EXPECT_EQ(db->FindImageID(u"C:\\a\\1.jpg"), 2);
}

TEST_F(OpenRestore, DamagedDataFileIsRestoredFromBackups) {
  {
    auto db = OpenCatalog();
    AddAlbum(*db, "saved");
  }
  MakeBackups();
  std::string dbf = ReadBytes("albumTable.dbf");
  // Zeroing bytes 10-11 makes the record length 0.
  dbf[10] = dbf[11] = 0;  // record length 0: not a data file
  WriteBytes("albumTable.dbf", dbf);
  auto db = OpenCatalog();
  ASSERT_NE(db->albumTable(), nullptr);
  EXPECT_EQ(db->GetAlbum(1).title, u"saved");
  EXPECT_NE(ReadBytes("CB_Server_Errors.txt").find("File is not a Data File"), std::string::npos);
}

TEST_F(OpenRestore, DamagedDataFileWithoutBackupsIsLeftAloneAndReported) {
  {
    auto db = OpenCatalog();
    AddImage(*db, "C:\\a\\1.jpg");
  }
  std::string dbf = ReadBytes("albumTable.dbf");
  dbf[10] = dbf[11] = 0;
  WriteBytes("albumTable.dbf", dbf);
  {
    auto db = OpenCatalog();
    // Without backups the damaged table stays unopened, and operations that reach it raise the
    // Tables 72 error; the file is left byte for byte as it was.
    EXPECT_EQ(db->albumTable(), nullptr);
    const Raised r = Catch([&] { AddAlbum(*db, "x"); });
    EXPECT_EQ(r.code, -200);
    EXPECT_EQ(r.message, "Engine Error -200 .\\Tables 72");
    EXPECT_EQ(Catch([&] { db->AddKeywordImage(1, 1); }).code, -200);
    EXPECT_EQ(db->FindImageID(u"C:\\a\\1.jpg"), 1);  // the tables opened before it still work
  }
  EXPECT_EQ(ReadBytes("albumTable.dbf"), dbf);
}

TEST_F(OpenRestore, DirectoryWithOrWithoutTrailingSeparator) {
  // Three spellings of the same directory; dir() always ends in a backslash, and all three images
  // land in one table.
  for (const std::u16string& suffix : {std::u16string(), std::u16string(u"\\"), std::u16string(u"/")}) {
    auto db = std::make_unique<VELD_IDB::VELD_ImageDataBase>(CatalogPath() + suffix, false);
    EXPECT_EQ(db->dir().back(), '\\');
    ImageRecord r;
    // A distinct path per suffix, so each add creates a new image and the count reaches 3.
    r.path = u"C:\\x\\" + (suffix.empty() ? std::u16string(u"none") : suffix) + u".jpg";
    db->AddImage(r);
  }
  auto db = OpenCatalog();
  EXPECT_EQ(Records(db->imageTable()), 3);
  EXPECT_TRUE(Exists("imageTable.dbf"));
}

TEST_F(OpenRestore, TemporaryCatalogLeavesNoTableFiles) {
  {
    // A temporary catalog: after it is destroyed only the error log remains in the directory.
    VELD_IDB::VELD_ImageDataBase db(CatalogPath(), true);
    ASSERT_NE(db.imageTable(), nullptr);
    AddImage(db, "C:\\t\\1.jpg");
    EXPECT_EQ(db.FindImageID(u"C:\\t\\1.jpg"), 1);
    EXPECT_TRUE(db.dir().ends_with("\\t."));
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir()))
    EXPECT_EQ(entry.path().filename().string(), "CB_Server_Errors.txt");
}

TEST_F(OpenRestore, TablesExistByKind) {
  auto db = OpenCatalog();
  // Kind 1 checks the data files and kind 2 the backups; kind 0 is neither and reports false.
  EXPECT_TRUE(db->TablesExist(1));
  EXPECT_FALSE(db->TablesExist(2));
  EXPECT_FALSE(db->TablesExist(0));
  MakeBackups();
  EXPECT_TRUE(db->TablesExist(2));
  Remove("ROFTable.bak");
  EXPECT_FALSE(db->TablesExist(2));
  Remove("propertiesTable.dbf");  // not in the catalog list
  EXPECT_TRUE(db->TablesExist(1));
}

}  // namespace
}  // namespace veld::imagedb_test
