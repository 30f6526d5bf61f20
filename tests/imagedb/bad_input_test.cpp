// Bad input and a failing disk: a missing .cdx, a directory where nothing can be created, read-only
// table files, and a disk that fills up at the N-th write of an operation for N rising. Each ends
// the operation with a CB_Exception carrying the engine code; the catalog opens again afterwards
// and keeps everything stored before.
#include <gtest/gtest.h>

#include <optional>

#include "catalog_fixture.h"
#include "imagedb/catalog_check.h"
#include "engine/engine.h"
#include "imagedb/tables.h"
#include "platform/fault_env.h"
#include "tests/support/fault_loop.h"

namespace veld::imagedb_test {
namespace {

using veld::platform::Env;
using veld::platform::FaultEnv;
using veld::platform::FaultOp;
using veld::platform::FaultRule;
using veld::platform::SysError;
using VELD_IDB::ImageRecord;

class BadInput : public CatalogDir {
 protected:
  void SetUp() override {
    CatalogDir::SetUp();
    scope_.emplace(&fault_);
  }
  void TearDown() override {
    scope_.reset();
    CatalogDir::TearDown();
  }
  static void AddImage(VELD_IDB::VELD_ImageDataBase& db, const std::u16string& path) {
    ImageRecord r;
    r.path = path;
    db.AddImage(r);
  }
  // Every image of the table is found by its path, and the validators find nothing wrong.
  void ExpectConsistentImages(long expected) {
    auto db = OpenCatalog();
    ASSERT_NE(db->imageTable(), nullptr);
    DATA4* d = db->imageTable()->data();
    EXPECT_EQ(d4recCount(d), expected);
    for (long i = 1; i <= expected; ++i) EXPECT_EQ(db->FindImageID(Path(i)), i) << i;
    db.reset();
    const VELD_DB::CatalogCheck check = VELD_DB::CheckCatalog(dir());
    for (const std::string& problem : check.problems) ADD_FAILURE() << problem;
  }
  static std::u16string Path(long i) {
    return u"C:\\Photos\\dir" + W(std::to_string(i % 2)) + u"\\a-name-longer-than-thirty-two-units-" +
           W(std::to_string(i)) + u".jpg";
  }

  FaultEnv fault_;
  std::optional<veld::platform::ScopedEnv> scope_;
};

TEST_F(BadInput, MissingIndexMakesItsOperationsRaise) {
  {
    auto db = OpenCatalog();
    AddImage(*db, Path(1));
  }
  Remove("imageTable.cdx");
  {
    auto db = OpenCatalog();
    ASSERT_NE(db->imageTable(), nullptr);
    const Raised r = Catch([&] { AddImage(*db, Path(2)); });
    EXPECT_EQ(r.code, E4_TAG_NAME);
    EXPECT_EQ(r.message, "Engine Error -330 .\\Tables 265");
    EXPECT_EQ(Catch([&] { db->FindImageID(Path(1)); }).code, E4_TAG_NAME);
    EXPECT_EQ(d4recCount(db->imageTable()->data()), 1);
    VELD_IDB::AlbumRecord a;
    a.title = u"still works";
    db->AddAlbum(a);
    EXPECT_EQ(a.albumID, 1);
  }
  EXPECT_FALSE(Exists("imageTable.cdx"));
}

TEST_F(BadInput, DirectoryWhereNothingCanBeCreated) {
  FaultRule rule;
  rule.op = FaultOp::create;
  rule.nth = 1;
  rule.sticky = true;
  rule.error = SysError::accessDenied;
  fault_.arm(rule);
  {
    auto db = OpenCatalog();
    EXPECT_EQ(db->administrativeInfo(), nullptr);
    EXPECT_EQ(db->imageTable(), nullptr);
    const Raised r = Catch([&] { AddImage(*db, Path(1)); });
    EXPECT_LT(r.code, 0);
    EXPECT_EQ(r.message, "Engine Error " + std::to_string(r.code) + " .\\Tables 72");
    EXPECT_LT(Catch([&] { db->GetAlbumIDs(); }).code, 0);
    EXPECT_LT(Catch([&] { db->SetVacuum(1); }).code, 0);
  }
  fault_.disarm();
  auto db = OpenCatalog();
  AddImage(*db, Path(1));
  EXPECT_EQ(db->FindImageID(Path(1)), 1);
}

TEST_F(BadInput, ReadOnlyTableFilesRefuseWrites) {
  {
    auto db = OpenCatalog();
    AddImage(*db, Path(1));
  }
  ASSERT_EQ(Env::current()->setReadOnly(File("imageTable.dbf"), true), SysError::ok);
  {
    auto db = OpenCatalog();
    ASSERT_NE(db->imageTable(), nullptr);
    EXPECT_EQ(db->FindImageID(Path(1)), 1);
    const Raised r = Catch([&] { AddImage(*db, Path(2)); });
    EXPECT_EQ(r.code, E4_WRITE);
    EXPECT_EQ(r.message, "Engine Error -120 .\\Tables 1014");
  }
  ASSERT_EQ(Env::current()->setReadOnly(File("imageTable.dbf"), false), SysError::ok);
  ExpectConsistentImages(1);
}

class FullDisk : public BadInput, public ::testing::WithParamInterface<bool> {};

// The parameter keeps the disk full through the catalog's destruction too.
TEST_P(FullDisk, DuringAddImage) {
  const bool fullAtClose = GetParam();
  std::unique_ptr<VELD_IDB::VELD_ImageDataBase> db;
  Raised r;
  FaultRule rule;
  rule.op = FaultOp::write;
  rule.sticky = true;
  rule.error = SysError::diskFull;
  veld::test::ForEachFailedWrite(
      fault_, rule, 200,
      [&](uint64_t) {
        TearDown();
        SetUp();
        db = OpenCatalog();
        AddImage(*db, Path(1));
        AddImage(*db, Path(2));
      },
      [&](uint64_t) {
        r = Catch([&] { AddImage(*db, Path(3)); });
        const bool injected = fault_.injected() > 0;
        EXPECT_EQ(r.code != INT32_MIN, injected) << "a failed write is the operation's failure";
        if (r.code != INT32_MIN) {
          EXPECT_LT(r.code, 0);
          EXPECT_EQ(db->context()->errorCode, 0);
        }
        // With the disk still full the catalog closes as best it can.
        if (!fullAtClose || !injected) fault_.disarm();
        db.reset();
      },
      [&](uint64_t, bool injected) {
        if (!injected) {
          EXPECT_EQ(r.code, INT32_MIN);
          return;
        }
        auto again = OpenCatalog();
        const long count = d4recCount(again->imageTable()->data());
        ASSERT_TRUE(count == 2 || count == 3) << count;
        if (fullAtClose) {
          // The failed add may have reached some files and not others; what was stored before it
          // is all there.
          EXPECT_EQ(again->FindImageID(Path(1)), 1);
          EXPECT_EQ(again->FindImageID(Path(2)), 2);
          return;
        }
        again.reset();
        ASSERT_NO_FATAL_FAILURE(ExpectConsistentImages(count));
      });
}

INSTANTIATE_TEST_SUITE_P(Close, FullDisk, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "full" : "freed"; });

}  // namespace
}  // namespace veld::imagedb_test
