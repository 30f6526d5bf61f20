// The catalog validator and the veld-catalog tool: a catalog built through the operations is sound,
// a counter behind the stored IDs and a missing index are reported, and the tool's create, check
// and dump --json work on a directory (the JSON read back by Python's parser).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "catalog_fixture.h"
#include "engine/code4/code4.h"
#include "engine/index4/index4.h"
#include "imagedb/catalog_check.h"
#include "platform/env.h"

namespace veld::imagedb_test {
namespace {

// Every tag of an index file by name, with its entries (key bytes, record number) in order.
std::string TagEntries(const std::string& path) {
  CODE4 c4;
  code4init(&c4);
  c4.errOff = 1;
  std::string out;
  if (INDEX4* index = i4openFile(&c4, path.c_str())) {
    for (TAG4* t = index->tags; t; t = t->next) {
      out += std::string(t4alias(t)) + ":";
      for (int rc = t4first(t); rc == 0 && t->state == T4_ON;) {
        out.append(reinterpret_cast<const char*>(t4curKey(t)), t4keyLen(t));
        out += "@" + std::to_string(t4curRecNo(t)) + ";";
        long moved = 0;
        if (t4step(t, 1, &moved) != 0 || moved == 0) break;
      }
      t4cursorRelease(t);
    }
    i4closeLow(index);
  }
  code4initUndo(&c4);
  return out;
}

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

// A catalog opened for private use (its files exclusive, writes kept in memory until the close,
// keys of tags without a unique rule put into the trees in key order) ends up with the same bytes
// in every data, memo and log file as one opened shared, given the same operations at the same
// time of day, and with the same entries in every tag of every index; enough images that tags
// split nodes.
TEST_F(CatalogCheckTest, PrivateCatalogWritesTheSameFilesAsASharedOne) {
  class FixedTime final : public platform::EnvWrapper {
   public:
    FixedTime() : EnvWrapper(platform::Env::current()) {}
    platform::LocalTime localTime() override { return platform::LocalTime{2026, 12, 12, 10, 30, 0, 0, 6}; }
  } fixed;
  const std::string sharedDir = dir() + "/shared", privateDir = dir() + "/private";
  {
    platform::ScopedEnv fixedClock(&fixed);
    for (const bool privateUse : {false, true}) {
      const std::string d = privateUse ? privateDir : sharedDir;
      ASSERT_EQ(platform::Env::current()->createDirectory(d), platform::SysError::ok);
      auto db = std::make_unique<VELD_IDB::VELD_ImageDataBase>(W(d), false, privateUse);
      for (int i = 0; i < 700; ++i) {
        VELD_IDB::ImageRecord r;
        r.path = W("C:\\d" + std::to_string(i % 9) + "\\a-rather-long-file-name-to-fill-nodes-" +
                   std::to_string(i * 7919 % 1000) + ".jpg");
        r.Date = 38000 + i % 13;
        if (i % 50 == 0) r.geoText = W("somewhere " + std::to_string(i));
        db->AddImage(r);
        db->AddEXIF(r.imageID, r.Date, i, -i, u"make", u"model");
      }
      VELD_IDB::KeywordRecord k;
      k.title = u"K";
      db->AddKeyword(k);
      VELD_IDB::AlbumRecord a;
      a.title = u"A";
      db->AddAlbum(a);
      for (int i = 1; i <= 300; ++i) {
        db->AddKeywordImage(k.keywordID, i);
        db->AddAlbumImage(a.albumID, i);
      }
      db->SetAlbumImageCaption(a.albumID, 7, u"seven");
      db.reset();
      EXPECT_TRUE(VELD_DB::CheckCatalog(d).sound()) << (privateUse ? "private" : "shared");
    }
  }
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(sharedDir)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".cdx")) {
      const std::string shared = TagEntries(sharedDir + "/" + name), kept = TagEntries(privateDir + "/" + name);
      EXPECT_FALSE(shared.empty()) << name;
      EXPECT_TRUE(shared == kept) << name;
    } else {
      EXPECT_TRUE(ReadBytes("shared/" + name) == ReadBytes("private/" + name)) << name;
    }
    ++compared;
  }
  EXPECT_EQ(compared, 24);  // twelve tables, ten indexes, the memo file and the error log
}

}  // namespace
}  // namespace veld::imagedb_test
