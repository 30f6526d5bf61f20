// Whole conversions of generated old catalogs: the result, the renamed source, the directory's
// files afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/conversion/conversion_fixture.h"

namespace veld::conversion::testing {
namespace {

TEST(EndToEnd, AwkwardCatalogConverts) {
  ScratchDir dir("e2e");
  mkcatalog::RandomOptions options;
  options.images = 200;
  options.awkward = true;
  WriteRandomCatalog(dir.path(), options);
  std::string error;
  ASSERT_EQ(ConvertDirectory(dir.path(), &error), S_OK) << error;
  EXPECT_FALSE(std::filesystem::exists(dir.file("ImageCatalog.mdb")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("ImageCatalog.orig")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("imageTable.dbf")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("ImageCatalog.converting")));
  for (const auto& [name, bytes] : TakeSnapshot(dir.path())) std::printf("%s %zu\n", name.c_str(), bytes.size());
}

}  // namespace
}  // namespace veld::conversion::testing
