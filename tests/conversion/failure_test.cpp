// Conversions that must fail: a wrong password, a missing table the passes need, a duplicate image
// path, an old catalog whose images the new catalog already holds. Each gives a failure code and a
// message, and leaves the directory as it was with the old catalog still named ".mdb". The two
// optional tables may be missing without harm.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/conversion/conversion_fixture.h"
#include "tools/veld-mkcatalog/jet_writer.h"

namespace veld::conversion::testing {
namespace {

namespace fs = std::filesystem;

// The generator's random catalog without one of its tables.
class CatalogWithout final : public mkcatalog::CatalogSource {
 public:
  CatalogWithout(const mkcatalog::RandomOptions& options, const std::string& table) : inner_(options) {
    for (size_t i = 0; i < inner_.Tables().size(); ++i) {
      if (inner_.Tables()[i].name == table) continue;
      kept_.push_back(i);
      tables_.push_back(inner_.Tables()[i]);
    }
  }
  const std::vector<mkcatalog::TableSchema>& Tables() const override { return tables_; }
  size_t RowCount(size_t table) const override { return inner_.RowCount(kept_[table]); }
  void GetRow(size_t table, size_t index, mkcatalog::Row* row) const override {
    inner_.GetRow(kept_[table], index, row);
  }

 private:
  mkcatalog::RandomCatalog inner_;
  std::vector<size_t> kept_;
  std::vector<mkcatalog::TableSchema> tables_;
};

mkcatalog::RandomOptions Small() {
  mkcatalog::RandomOptions o;
  o.images = 80;
  o.awkward = true;
  return o;
}

void WriteCatalogWithout(const std::string& dir, const std::string& table) {
  mkcatalog::WriteOptions write;
  write.password = u"Tq4mWz8Rn";
  mkcatalog::WriteJetDatabase(dir + "/ImageCatalog.mdb", CatalogWithout(Small(), table), write);
}

// Converts and expects a failure that changed nothing.
void ExpectFailure(const std::string& dir, HRESULT expected, const std::string& messagePart) {
  const Snapshot before = TakeSnapshot(dir);
  std::string error;
  const HRESULT hr = ConvertDirectory(dir, &error);
  EXPECT_NE(hr, S_OK);
  EXPECT_EQ(hr, expected) << error;
  EXPECT_NE(error.find(messagePart), std::string::npos) << error;
  EXPECT_EQ(Differences(TakeSnapshot(dir), before), std::vector<std::string>()) << error;
  EXPECT_TRUE(fs::exists(dir + "/ImageCatalog.mdb"));
}

TEST(Failure, WrongPassword) {
  ScratchDir dir("password");
  mkcatalog::WriteOptions write;
  write.password = u"not the one";
  mkcatalog::WriteJetDatabase(dir.file("ImageCatalog.mdb"), mkcatalog::RandomCatalog(Small()), write);
  ExpectFailure(dir.path(), E_FAIL, "wrong password");
}

TEST(Failure, MissingTablesThePassesNeed) {
  for (const std::string table : {"imageTable", "pathnameTable", "administrativeInfo", "managedFolderTable",
                                  "albumTable", "albumImagesTable", "keywordTable", "keywordImagesTable"}) {
    ScratchDir dir("missing");
    WriteCatalogWithout(dir.path(), table);
    SCOPED_TRACE(table);
    ExpectFailure(dir.path(), E_FAIL, "no table \"" + table + "\"");
  }
}

TEST(Failure, OptionalTablesMayBeMissing) {
  for (const std::string table : {"EXIFTable", "originalTable"}) {
    ScratchDir dir("optional");
    WriteCatalogWithout(dir.path(), table);
    ConvertJ2CB driver;
    Aim(driver, dir.path());
    EXPECT_EQ(driver.Convert(), S_OK) << table << ": " << driver.LastError();
    EXPECT_EQ(driver.Stats().exifRows == 0, table == "EXIFTable") << table;
    EXPECT_TRUE(fs::exists(dir.file("ImageCatalog.orig"))) << table;
  }
}

TEST(Failure, DuplicateImagePathNamesTheImage) {
  ScratchDir dir("duplicate");
  mkcatalog::RandomOptions o = Small();
  o.awkward = false;
  o.duplicatePaths = true;
  WriteRandomCatalog(dir.path(), o);
  ExpectFailure(dir.path(), 20, "Duplicate image name20");
  std::string error;
  ConvertDirectory(dir.path(), &error);
  EXPECT_NE(error.find("IMG_1.JPG"), std::string::npos) << error;
  EXPECT_NE(error.find("during images"), std::string::npos) << error;
}

TEST(Failure, ImagesAlreadyInTheCatalogLeaveItUntouched) {
  ScratchDir dir("again");
  WriteRandomCatalog(dir.path(), Small());
  ASSERT_EQ(ConvertDirectory(dir.path()), S_OK);
  // The same old catalog once more: its first image is already there.
  WriteRandomCatalog(dir.path(), Small());
  ExpectFailure(dir.path(), 20, "Duplicate image name");
}

}  // namespace
}  // namespace veld::conversion::testing
