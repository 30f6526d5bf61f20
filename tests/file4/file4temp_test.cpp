// Temporary files: generated names, names that keep clear of an index or memo file of the same
// base name, removal on close, and files that never reach the disk.
#include <filesystem>
#include <set>

#include "tests/file4/file4_fixture.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST_F(File4Test, TemporaryNamesAndRemovalOnClose) {
  struct Case {
    const char* extension;
    const char* suffix;
  };
  for (const Case& c : {Case{nullptr, ".TMP"}, Case{"dbf", ".dbf"}, Case{"srt", ".srt"}}) {
    c4.memoryPercent = 0;  // straight to disk
    FILE4 f;
    ASSERT_EQ(file4temp(&f, &c4, 1, 1, c.extension), 0);
    ASSERT_TRUE(f.onDisk);
    const std::string name = fs::path(f.name).filename().string();
    EXPECT_EQ(name.size(), 8 + std::string(c.suffix).size()) << name;
    EXPECT_EQ(name.rfind("TEMP", 0), 0u) << name;
    EXPECT_EQ(name.substr(8), c.suffix);
    EXPECT_TRUE(fs::exists(f.name));
    const std::string where = f.name;
    ASSERT_EQ(file4write(&f, 0, "data", 4), 0);
    ASSERT_EQ(file4close(&f), 0);
    EXPECT_FALSE(fs::exists(where));
  }
  // Kept when not to be removed on close.
  FILE4 kept;
  ASSERT_EQ(file4temp(&kept, &c4, 0, 1, nullptr), 0);
  const std::string where = kept.name;
  ASSERT_EQ(file4close(&kept), 0);
  EXPECT_TRUE(fs::exists(where));
}

TEST_F(File4Test, TemporaryDataFileNameAvoidsIndexAndMemoFiles) {
  // Every number but those that are 3 modulo 4 is taken by an index or a memo file.
  for (int n = 0; n < 10000; ++n) {
    if (n % 4 == 3) continue;
    char name[16];
    std::snprintf(name, sizeof name, "TEMP%04d.%s", n, n % 2 == 0 ? "cdx" : "fpt");
    put(path(name), "");
  }
  const std::set<std::string> before = listing(dir.path());
  c4.memoryPercent = 0;
  FILE4 f;
  ASSERT_EQ(file4temp(&f, &c4, 1, 1, "dbf"), 0);
  const std::string name = fs::path(f.name).filename().string();
  EXPECT_EQ(std::stoi(name.substr(4, 4)) % 4, 3) << name;
  std::set<std::string> after = listing(dir.path());
  after.erase(name);
  EXPECT_EQ(after, before);  // the clashing attempts left nothing behind
  file4close(&f);
  // With every number taken the generation gives up with -20 and leaves nothing.
  for (int n = 3; n < 10000; n += 4) {
    char name[16];
    std::snprintf(name, sizeof name, "TEMP%04d.cdx", n);
    put(path(name), "");
  }
  const std::set<std::string> full = listing(dir.path());
  EXPECT_EQ(file4temp(&f, &c4, 1, 1, "dbf"), E4_CREATE);
  EXPECT_EQ(listing(dir.path()), full);
}

TEST_F(File4Test, MemoryTemporaryFileLeavesNoFileUnlessItMustSpill) {
  const std::set<std::string> before = listing(dir.path());
  FILE4 f;
  ASSERT_EQ(file4temp(&f, &c4, 1, 1, nullptr), 0);
  EXPECT_FALSE(f.onDisk);
  std::string content(100000, 'q');
  ASSERT_EQ(file4write(&f, 0, content.data(), static_cast<unsigned>(content.size())), 0);
  ASSERT_EQ(file4flush(&f), 0);
  EXPECT_EQ(listing(dir.path()), before);
  std::string back(content.size(), '\0');
  ASSERT_EQ(file4readAll(&f, 0, back.data(), static_cast<unsigned>(back.size())), 0);
  EXPECT_EQ(back, content);
  EXPECT_EQ(file4len(&f), content.size());
  ASSERT_EQ(file4close(&f), 0);
  EXPECT_EQ(listing(dir.path()), before);

  // Switching buffering off forces it onto the disk; close still removes it.
  ASSERT_EQ(file4temp(&f, &c4, 1, 1, "srt"), 0);
  ASSERT_EQ(file4write(&f, 5, "spill", 5), 0);
  ASSERT_EQ(file4optimize(&f, 0, 0, 0, 0), 0);
  ASSERT_EQ(file4lenSet(&f, 10), 0);
  ASSERT_TRUE(f.onDisk);
  EXPECT_EQ(disk(f.name), std::string("\0\0\0\0\0spill", 10));
  ASSERT_EQ(file4close(&f), 0);
  EXPECT_EQ(listing(dir.path()), before);
}

}  // namespace
