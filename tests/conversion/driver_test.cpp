// The driver's edge cases: nothing done when nothing is needed, the directory forms, an empty
// image table, no callback, ".mdb" in a directory name, a second Convert after success, and the
// progress values a host sees.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/conversion/conversion_fixture.h"
#include "tests/conversion/recording_callback.h"

namespace veld::conversion::testing {
namespace {

namespace fs = std::filesystem;

mkcatalog::RandomOptions Small(size_t images = 60) {
  mkcatalog::RandomOptions o;
  o.images = images;
  return o;
}

TEST(Driver, NothingIsDoneWhenNothingIsNeeded) {
  ScratchDir dir("idle");
  WriteRandomCatalog(dir.path(), Small());
  const Snapshot before = TakeSnapshot(dir.path());
  RecordingCallback callback;

  ConvertJ2CB fresh;  // ConversionNeeded never called
  fresh.SetCallBack(&callback);
  EXPECT_EQ(fresh.Convert(), S_OK);

  ConvertJ2CB elsewhere;  // asked about a directory without an old catalog
  elsewhere.SetCallBack(&callback);
  char needed = 7;
  EXPECT_EQ(elsewhere.ConversionNeeded(Wide(dir.path() + "/nothing-here").c_str(), &needed), S_OK);
  EXPECT_EQ(needed, 0);
  EXPECT_EQ(elsewhere.Convert(), S_OK);

  EXPECT_TRUE(callback.values.empty());
  EXPECT_EQ(Differences(TakeSnapshot(dir.path()), before), std::vector<std::string>());
}

TEST(Driver, DirectoryFormsNameTheSameCatalog) {
  for (const std::string suffix : {"", "\\", "/"}) {
    ScratchDir dir("forms");
    WriteRandomCatalog(dir.path(), Small());
    ConvertJ2CB driver;
    char needed = 0;
    EXPECT_EQ(driver.ConversionNeeded(Wide(dir.path() + suffix).c_str(), &needed), S_OK);
    EXPECT_EQ(needed, 1) << "suffix '" << suffix << "'";
    EXPECT_EQ(driver.Convert(), S_OK) << driver.LastError();
    EXPECT_TRUE(fs::exists(dir.file("imageTable.dbf"))) << "suffix '" << suffix << "'";
    EXPECT_TRUE(fs::exists(dir.file("ImageCatalog.orig")));
    EXPECT_EQ(driver.ConversionNeeded(Wide(dir.path() + suffix).c_str(), &needed), S_OK);
    EXPECT_EQ(needed, 0);
  }
}

TEST(Driver, EmptyImageTableReportsOnly100) {
  ScratchDir dir("empty");
  WriteRandomCatalog(dir.path(), Small(0));
  ConvertJ2CB driver;
  RecordingCallback callback;
  driver.SetCallBack(&callback);
  driver.SetTickSource([tick = uint32_t(0)]() mutable { return tick += 1000; });
  Aim(driver, dir.path());
  ASSERT_EQ(driver.Convert(), S_OK) << driver.LastError();
  EXPECT_EQ(callback.values, std::vector<double>{100.0});
}

TEST(Driver, ProgressRisesWithin0To1ThenJumpsTo100) {
  ScratchDir dir("progress");
  WriteRandomCatalog(dir.path(), Small(120));
  ConvertJ2CB driver;
  RecordingCallback callback;
  driver.SetCallBack(&callback);
  // Each tick read advances 20 ms: every second image passes the 33 ms throttle.
  uint32_t tick = 0;
  std::vector<uint32_t> reportTicks;
  driver.SetTickSource([&] { return tick += 20; });
  Aim(driver, dir.path());
  ASSERT_EQ(driver.Convert(), S_OK) << driver.LastError();
  ASSERT_EQ(callback.values.size(), 61u);  // 60 throttled reports, then 100.0
  for (size_t i = 0; i + 1 < callback.values.size(); ++i) {
    EXPECT_GT(callback.values[i], 0.0);
    EXPECT_LE(callback.values[i], 1.0);
    if (i > 0) {
      EXPECT_GT(callback.values[i], callback.values[i - 1]);
    }
  }
  EXPECT_DOUBLE_EQ(callback.values[callback.values.size() - 2], 1.0);
  EXPECT_EQ(callback.values.back(), 100.0);

  // Without a callback the same conversion makes no call at all.
  ScratchDir quiet("quiet");
  WriteRandomCatalog(quiet.path(), Small(120));
  ConvertJ2CB silent;
  silent.SetCallBack(&callback);
  silent.SetCallBack(nullptr);
  callback.values.clear();
  Aim(silent, quiet.path());
  ASSERT_EQ(silent.Convert(), S_OK) << silent.LastError();
  EXPECT_TRUE(callback.values.empty());
}

TEST(Driver, MdbInADirectoryNameKeepsTheSourceName) {
  ScratchDir root("mdbdir");
  const std::string dir = root.path() + "/old.mdb.d";
  fs::create_directories(dir);
  WriteRandomCatalog(dir, Small());
  ConvertJ2CB driver;
  Aim(driver, dir);
  ASSERT_EQ(driver.Convert(), S_OK) << driver.LastError();
  // The new name points into root/old.orig.d, which does not exist: the source stays.
  EXPECT_TRUE(fs::exists(dir + "/ImageCatalog.mdb"));
  EXPECT_TRUE(fs::exists(dir + "/imageTable.dbf"));
  EXPECT_FALSE(fs::exists(root.path() + "/old.orig.d"));
  EXPECT_FALSE(fs::exists(dir + "/ImageCatalog.converting"));
  EXPECT_EQ(Aim(driver, dir), 1);
}

TEST(Driver, SecondConvertAfterSuccessFailsAtTheSourceOpen) {
  ScratchDir dir("second");
  WriteRandomCatalog(dir.path(), Small());
  ConvertJ2CB driver;
  Aim(driver, dir.path());
  ASSERT_EQ(driver.Convert(), S_OK) << driver.LastError();
  const Snapshot after = TakeSnapshot(dir.path());
  EXPECT_EQ(driver.Convert(), E_FAIL);
  EXPECT_NE(driver.LastError().find("ImageCatalog.mdb"), std::string::npos) << driver.LastError();
  EXPECT_EQ(Differences(TakeSnapshot(dir.path()), after), std::vector<std::string>());
}

}  // namespace
}  // namespace veld::conversion::testing
