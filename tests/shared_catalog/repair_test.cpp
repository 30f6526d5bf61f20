// The repair of a catalog. A writer killed in the middle of an operation is a child process whose
// writes stop at the nth (of every file, or of one file) through the fault platform, and which ends
// as soon as the operation returns or fails, closing nothing. For every n, the repair must bring
// the catalog back to sound, keep every record that was reported done or reached the data file,
// and leave counters that hand out fresh identifiers. Damaged catalogs are repaired or refused with
// the reason; a sound one is not written at all.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "engine/engine.h"
#include "imagedb/catalog_check.h"
#include "imagedb/catalog_repair.h"
#include "imagedb/path_table.h"
#include "imagedb/tables.h"
#include "platform/fault_env.h"
#include "tests/imagedb/catalog_fixture.h"

namespace veld::imagedb_test {
namespace {

using veld::platform::Env;
using veld::platform::FaultEnv;
using veld::platform::FaultOp;
using veld::platform::FaultRule;
using veld::platform::SysError;
using VELD_IDB::VELD_ImageDataBase;

uint32_t Le(const std::string& bytes, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
  return v;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

void AddImage(VELD_ImageDataBase& db, const std::u16string& path, int32_t* id = nullptr) {
  VELD_IDB::ImageRecord r;
  r.path = path;
  db.AddImage(r);
  if (id != nullptr) *id = r.imageID;
}

int32_t AddAlbum(VELD_ImageDataBase& db, const std::u16string& title) {
  VELD_IDB::AlbumRecord a;
  a.title = title;
  db.AddAlbum(a);
  return a.albumID;
}

class Repair : public CatalogDir {
 protected:
  // The count in a data file's header, and the records its length holds.
  std::pair<uint32_t, uint32_t> CountAndHeld(const std::string& table) const {
    const std::string bytes = ReadBytes(table + ".dbf");
    const uint32_t headerLen = Le(bytes, 8, 2), recLen = Le(bytes, 10, 2);
    return {Le(bytes, 4, 4), uint32_t((bytes.size() - headerLen) / recLen)};
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir()))
      files[entry.path().filename().string()] = ReadBytes(entry.path().filename().string());
    return files;
  }
  // Two images, an album holding the first and a keyword: what was reported done before the kill.
  void Base() {
    auto db = OpenCatalog();
    AddImage(*db, u"C:\\base\\one.jpg");
    AddImage(*db, u"C:\\base\\two-with-a-name-longer-than-the-name-field-holds.jpg");
    AddAlbum(*db, u"base album");
    db->AddAlbumImage(1, 1);
    VELD_IDB::KeywordRecord k;
    k.title = u"base keyword";
    db->AddKeyword(k);
  }
  void ExpectBaseThere(VELD_ImageDataBase& db) {
    EXPECT_EQ(db.FindImageID(u"C:\\base\\one.jpg"), 1);
    EXPECT_EQ(db.FindImageID(u"C:\\base\\two-with-a-name-longer-than-the-name-field-holds.jpg"), 2);
    EXPECT_EQ(N(db.GetAlbum(1).title), "base album");
    EXPECT_EQ(N(db.GetKeyword(1).title), "base keyword");
  }
  void ExpectRepairedSound() {
    const VELD_DB::RepairReport report = VELD_DB::RepairCatalog(dir());
    for (const std::string& problem : report.unrepaired) ADD_FAILURE() << "unrepaired: " << problem;
    for (const std::string& problem : VELD_DB::CheckCatalog(dir()).problems) ADD_FAILURE() << problem;
  }

  FaultEnv fault_;
};

// One operation interrupted at every write, and what it must leave after the repair: `there`
// checks its result given whether it was reported done or its record reached the data file.
struct Interrupted {
  const char* name;
  const char* table;  // the table it appends to
  std::function<void(VELD_ImageDataBase&)> run;
  std::function<void(VELD_ImageDataBase&, bool kept)> there;
};

const Interrupted kInterrupted[] = {
    {"AddImage", "imageTable", [](VELD_ImageDataBase& db) { AddImage(db, u"C:\\new\\three.jpg"); },
     [](VELD_ImageDataBase& db, bool kept) {
       if (kept) {
         EXPECT_EQ(db.FindImageID(u"C:\\new\\three.jpg"), 3);
       }
     }},
    {"AddAlbum", "albumTable", [](VELD_ImageDataBase& db) { AddAlbum(db, u"second album"); },
     [](VELD_ImageDataBase& db, bool kept) {
       if (kept) {
         EXPECT_EQ(N(db.GetAlbum(2).title), "second album");
       }
     }},
    {"FindOrAddPath", "pathnameTable",
     [](VELD_ImageDataBase& db) {
       int32_t id = 0;
       db.Require(db.pathnameTable()).FindOrAddPath(u"C:\\another\\folder\\", &id, nullptr);
     },
     [](VELD_ImageDataBase& db, bool kept) {
       int32_t id = 0;
       db.Require(db.pathnameTable()).FindOrAddPath(u"C:\\another\\folder\\", &id, nullptr);
       if (kept) {
         EXPECT_EQ(id, 2);
       }
     }},
    {"AddAlbumImage with caption", "albumImagesTable",
     [](VELD_ImageDataBase& db) {
       db.AddAlbumImage(1, 2);
       db.SetAlbumImageCaption(1, 2, u"a caption");
     },
     [](VELD_ImageDataBase& db, bool kept) {
       // The pair is there once at most: adding it again is refused only when it was kept.
       const Raised again = Catch([&] { db.AddAlbumImage(1, 2); });
       EXPECT_EQ(again.code != INT32_MIN, kept) << again.message;
     }},
};

TEST_F(Repair, AWriterKilledAtEveryWriteLosesNothingAndIsRepaired) {
  std::map<std::string, int> leftovers;  // kind -> how often it was met
  for (const Interrupted& op : kInterrupted) {
    // The kill stops the writes of every file, or of one file only while the others go on (a
    // write that stops after the record, after the key, or before the counter).
    for (const std::string& file :
         {std::string(), std::string(op.table) + ".dbf", std::string(op.table) + ".cdx",
          std::string("administrativeInfo.dbf")})
    for (uint64_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(op.name) + ", killed at write " + std::to_string(n) +
                   (file.empty() ? std::string(" of any file") : " of " + file));
      ASSERT_LT(n, 300u);
      TearDown();
      SetUp();
      Base();
      const uint32_t before = CountAndHeld(op.table).second;
      // The writer is a child process that ends as soon as the operation returns or fails, without
      // closing anything: it is killed where its writes stopped.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        Env::install(&fault_);
        auto db = OpenCatalog();
        FaultRule rule;
        rule.op = FaultOp::write;
        rule.nth = n;
        rule.sticky = true;
        rule.error = SysError::ioError;
        rule.pathSuffix = file;
        fault_.arm(rule);
        const bool ran = Catch([&] { op.run(*db); }).code == INT32_MIN;
        _exit((ran ? 1 : 0) | (fault_.injected() > 0 ? 2 : 0));
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      const bool done = (WEXITSTATUS(status) & 1) != 0, injected = (WEXITSTATUS(status) & 2) != 0;

      const auto [count, held] = CountAndHeld(op.table);
      const bool reached = held > before;
      if (held > count) ++leftovers["record past the count"];
      for (const std::string& problem : VELD_DB::CheckCatalog(dir()).problems) {
        if (problem.find("tag") != std::string::npos) ++leftovers["key without record or record without key"];
        else if (problem.find("record count") == std::string::npos) ADD_FAILURE() << "unexpected leftover: " << problem;
      }
      ExpectRepairedSound();
      auto db = OpenCatalog();
      ExpectBaseThere(*db);
      op.there(*db, done || reached);
      // Identifiers handed out after the repair are new ones.
      int32_t id = 0;
      AddImage(*db, u"C:\\after\\repair.jpg", &id);
      EXPECT_GT(id, 2);
      EXPECT_EQ(db->FindImageID(u"C:\\after\\repair.jpg"), id);
      if (!injected) {
        EXPECT_TRUE(done);
        break;
      }
    }
  }
  EXPECT_GT(leftovers["record past the count"], 0);
  EXPECT_GT(leftovers["key without record or record without key"], 0);
}

TEST_F(Repair, ASoundCatalogIsNotWritten) {
  Base();
  const auto before = Files();
  const VELD_DB::RepairReport report = VELD_DB::RepairCatalog(dir());
  EXPECT_TRUE(report.changes.empty());
  EXPECT_TRUE(report.unrepaired.empty());
  EXPECT_EQ(Files(), before);
}

TEST_F(Repair, NothingIsDoneWhileTheCatalogIsOpen) {
  Base();
  const auto before = Files();
  auto db = OpenCatalog();
  const VELD_DB::RepairReport report = VELD_DB::RepairCatalog(dir());
  ASSERT_EQ(report.unrepaired.size(), 1u);
  EXPECT_NE(report.unrepaired[0].find("open elsewhere"), std::string::npos) << report.unrepaired[0];
  EXPECT_TRUE(report.changes.empty());
  db.reset();
  EXPECT_EQ(Files(), before);
}

// Damage made by hand to the image table (four images), what the repair must report, and how many
// images must still be found after it.
struct Damage {
  const char* name;
  std::function<void(const std::string& dir)> apply;  // dir ends in a slash
  const char* change;  // part of the expected change line
  int32_t imagesKept;
};

TEST_F(Repair, DamagedCatalogsAreRepairedWithoutLosingAReadableRecord) {
  auto setCount = [](std::string* bytes, uint32_t count) {
    for (int i = 0; i < 4; ++i) (*bytes)[4 + size_t(i)] = char(count >> (8 * i));
  };
  const Damage kDamage[] = {
      {"record count below the records held",
       [&](const std::string& dir) {
         std::string b = ReadFile(dir + "imageTable.dbf");
         setCount(&b, 2);
         WriteFile(dir + "imageTable.dbf", b);
       },
       "record count 2 set to 4", 4},
      {"record count above the file", [&](const std::string& dir) {
         std::string b = ReadFile(dir + "imageTable.dbf");
         setCount(&b, 9);
         WriteFile(dir + "imageTable.dbf", b);
       },
       "record count 9 set to 4", 4},
      {"file cut in the middle of the last record, keys pointing past it",
       [&](const std::string& dir) {
         std::string b = ReadFile(dir + "imageTable.dbf");
         const uint32_t recLen = Le(b, 10, 2);
         b.resize(b.size() - recLen / 2);
         WriteFile(dir + "imageTable.dbf", b);
       },
       "tags rebuilt", 3},
      {"index file of zeros", [&](const std::string& dir) {
         WriteFile(dir + "imageTable.cdx", std::string(ReadFile(dir + "imageTable.cdx").size(), '\0'));
       },
       "tags rebuilt", 4},
      {"index file missing", [&](const std::string& dir) { std::filesystem::remove(dir + "imageTable.cdx"); }, "tags rebuilt", 4},
      {"counter below the identifiers stored",
       [&](const std::string& dir) {
         // The imageID counter (5 after four images) is the only field of the record holding 5.
         std::string b = ReadFile(dir + "administrativeInfo.dbf");
         const std::string five("\x05\x00\x00\x00", 4), one("\x01\x00\x00\x00", 4);
         const size_t at = b.find(five, Le(b, 8, 2));
         ASSERT_NE(at, std::string::npos);
         b.replace(at, 4, one);
         WriteFile(dir + "administrativeInfo.dbf", b);
       },
       "counter imageID 1 raised to 5", 4},
  };
  for (const Damage& d : kDamage) {
    SCOPED_TRACE(d.name);
    TearDown();
    SetUp();
    {
      auto db = OpenCatalog();
      for (int i = 1; i <= 4; ++i) AddImage(*db, W("C:\\damaged\\image" + std::to_string(i) + ".jpg"));
    }
    d.apply(dir() + "/");
    VELD_DB::CheckCatalog(dir());  // never crashes on the damage
    const VELD_DB::RepairReport report = VELD_DB::RepairCatalog(dir());
    for (const std::string& problem : report.unrepaired) ADD_FAILURE() << "unrepaired: " << problem;
    bool reported = false;
    for (const std::string& change : report.changes) reported |= change.find(d.change) != std::string::npos;
    EXPECT_TRUE(reported) << ::testing::PrintToString(report.changes);
    for (const std::string& problem : VELD_DB::CheckCatalog(dir()).problems) ADD_FAILURE() << problem;
    auto db = OpenCatalog();
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ(db->FindImageID(W("C:\\damaged\\image" + std::to_string(i) + ".jpg")), i <= d.imagesKept ? i : 0);
    int32_t id = 0;
    AddImage(*db, u"C:\\damaged\\new.jpg", &id);
    EXPECT_EQ(id, 5);
  }
}

}  // namespace
}  // namespace veld::imagedb_test
