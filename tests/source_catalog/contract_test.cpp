// The reader's contract on a small generated catalog: stored order, the two queries' order and
// filter, seeks, case-insensitive field names, NULLs, errors that name what is missing, the text
// code page, read-only access, and bad files failing cleanly with the file name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/source_catalog/expected_values.h"
#include "tests/source_catalog/mdbtools.h"
#include "tools/veld-mkcatalog/json_catalog.h"
#include "tools/veld-mkcatalog/random_catalog.h"

namespace veld::source::testing {
namespace {

constexpr char kConnect[] = ";PWD=Tq4mWz8Rn";

const char kCatalog[] = R"({"tables": {
  "imageTable": [{"imageID": 30, "fileName": "c.jpg"}, {"imageID": 10, "fileName": "Bob>s \u00e9\ud83c\udf89.jpg"},
                 {"imageID": 20, "fileName": "b.jpg", "fileSysModificationDate": 38143.25}],
  "pathnameTable": [{"pathnameID": 5, "pathname": "C:\\P\\"}],
  "administrativeInfo": [{"version": 3, "vacuumNeeded": true}],
  "albumTable": [{"albumID": 3, "title": "three"}, {"albumID": 1, "title": "one"}, {"albumID": 2, "title": "two",
                  "description": "d", "coverImageID": 20, "type": 2}],
  "albumImagesTable": [{"albumID": 2, "imageID": 203, "albumOrder": 3}, {"albumID": 1, "imageID": 102, "albumOrder": 2},
                       {"albumID": 2, "imageID": 201, "albumOrder": 1}, {"albumID": 1, "imageID": 101, "albumOrder": 1},
                       {"albumID": 2, "imageID": 202, "albumOrder": 2}]}})";

class Contract : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so every test reads the same catalog file in its own temporary
  // folder; FileIsOnlyRead counts on that folder holding nothing but this one file.
  static void SetUpTestSuite() { path_ = WriteCatalog(TempDir("contract"), mkcatalog::JsonCatalog(kCatalog)); }
  // Each test gets a fresh database object from the member initializer and opens the shared file
  // with the same connect string.
  void SetUp() override { db_->Open(path_, kConnect); }

  // Walks the recordset from where it stands to the end, so the recordset is used up afterwards.
  // std::get throws std::bad_variant_access if the field is not held as int32_t.
  std::vector<int32_t> Column(SourceRecordset& rs, const char* field) {
    std::vector<int32_t> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(std::get<int32_t>(rs.GetFieldValue(field)));
    return out;
  }

  static std::string path_;
  std::unique_ptr<SourceDatabase> db_ = MakeJetDatabase();
};
std::string Contract::path_;

// A plain table comes back in stored order (30, 10, 20 as written in kCatalog), while a query
// sorts by its ORDER BY column and keeps only the rows its WHERE clause matches. A query that
// matches nothing, and a table with no rows, start at EOF.
TEST_F(Contract, TablesWalkInStoredOrderAndQueriesInTheirOrder) {
  auto images = db_->OpenTable("imageTable");
  EXPECT_EQ(images->GetRecordCount(), 3);
  EXPECT_EQ(Column(*images, "imageID"), (std::vector<int32_t>{30, 10, 20}));
  auto albums = db_->OpenQuery("SELECT * FROM albumTable ORDER BY albumID");
  EXPECT_EQ(Column(*albums, "albumID"), (std::vector<int32_t>{1, 2, 3}));
  auto two = db_->OpenQuery("SELECT * FROM albumImagesTable WHERE albumID = 2 ORDER BY albumOrder");
  EXPECT_EQ(two->GetRecordCount(), 3);
  EXPECT_EQ(Column(*two, "imageID"), (std::vector<int32_t>{201, 202, 203}));
  auto one = db_->OpenQuery("SELECT * FROM albumImagesTable WHERE albumID = 1 ORDER BY albumOrder");
  EXPECT_EQ(Column(*one, "imageID"), (std::vector<int32_t>{101, 102}));
  auto none = db_->OpenQuery("SELECT * FROM albumImagesTable WHERE albumID = 9 ORDER BY albumOrder");
  EXPECT_TRUE(none->IsEOF());
  EXPECT_EQ(none->GetRecordCount(), 0);
  auto empty = db_->OpenTable("keywordTable");
  EXPECT_TRUE(empty->IsEOF());
}

// The index name is given in capitals here and as "imageIDIndex" in LargerCatalog, so index names
// are matched without regard to case.
TEST_F(Contract, SeeksFindTheRowOrReportNoMatch) {
  auto images = db_->OpenTable("imageTable");
  images->SetCurrentIndex("IMAGEIDINDEX");
  ASSERT_TRUE(images->Seek("=", 20));
  EXPECT_EQ(std::get<std::string>(images->GetFieldValue("fileName")), "b.jpg");
  EXPECT_EQ(std::get<double>(images->GetFieldValue("fileSysModificationDate")), 38143.25);
  ASSERT_TRUE(images->Seek("=", 30));
  EXPECT_EQ(std::get<std::string>(images->GetFieldValue("fileName")), "c.jpg");
  // A failed seek leaves the recordset at EOF, which is why the next field read throws. Only "="
  // is accepted as a seek operator.
  EXPECT_FALSE(images->Seek("=", 99));
  EXPECT_TRUE(images->IsEOF());
  EXPECT_THROW(images->GetFieldValue("fileName"), SourceCatalogException);
  EXPECT_THROW(images->Seek("<", 20), SourceCatalogException);
  auto fresh = db_->OpenTable("imageTable");
  EXPECT_THROW(fresh->Seek("=", 20), SourceCatalogException);  // no current index
}

// A true boolean comes back as int16_t -1. Fields the JSON left out come back as the zero or empty
// value of their own type: empty string, 0, int16_t 0 or 0.0.
TEST_F(Contract, FieldNamesIgnoreCaseAndNullsAreZeroOrEmpty) {
  auto paths = db_->OpenTable("PATHNAMETABLE");
  EXPECT_EQ(std::get<std::string>(paths->GetFieldValue("pathName")), "C:\\P\\");
  EXPECT_EQ(std::get<int32_t>(paths->GetFieldValue("PATHNAMEID")), 5);
  auto admin = db_->OpenTable("administrativeInfo");
  EXPECT_EQ(std::get<int16_t>(admin->GetFieldValue("vacuumNeeded")), -1);
  auto albums = db_->OpenTable("albumTable");
  EXPECT_EQ(albums->GetFieldValue("description"), SourceValue(std::string()));
  EXPECT_EQ(albums->GetFieldValue("coverImageID"), SourceValue(int32_t{0}));
  EXPECT_EQ(albums->GetFieldValue("type"), SourceValue(int16_t{0}));
  EXPECT_EQ(albums->GetFieldValue("MPVFileModificationDate"), SourceValue(0.0));
}

// MoveNext steps to the second stored row, imageID 10, whose file name holds the non-ASCII
// characters.
TEST_F(Contract, TextKeepsItsCharactersInTheAnsiCodePage) {
  auto images = db_->OpenTable("imageTable");
  images->MoveNext();
  // ">" is left to the conversion's text decoding; the reader returns the stored text.
  EXPECT_EQ(std::get<std::string>(images->GetFieldValue("fileName")), "Bob>s \xC3\xA9\xF0\x9F\x8E\x89.jpg");
  // The code page is read from the environment by databases made after this call. It is unset
  // again before the assertion, so a failing check cannot leave it set for later tests.
  setenv("VELD_ANSI_CODEPAGE", "1252", 1);
  auto db = MakeJetDatabase();
  db->Open(path_, kConnect);
  auto again = db->OpenTable("imageTable");
  again->MoveNext();
  const std::string narrow = std::get<std::string>(again->GetFieldValue("fileName"));
  unsetenv("VELD_ANSI_CODEPAGE");
  // Under code page 1252, "Bob>s " takes six bytes, the accented letter becomes the single byte
  // 0xE9, and the character that code page cannot hold becomes '?', giving eight bytes in all.
  EXPECT_EQ(narrow.substr(0, 8), "Bob>s \xE9?");
}

TEST_F(Contract, MissingObjectsAndClosedHandlesThrowNamingThem) {
  // Returns the exception text, or a marker that fails the checks below when nothing was thrown.
  const auto message = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const SourceCatalogException& e) {
      return e.what();
    }
    return "(no exception)";
  };
  auto images = db_->OpenTable("imageTable");
  const std::pair<std::string, std::string> cases[] = {
      {message([&] { db_->OpenTable("noSuchTable"); }), "noSuchTable"},
      {message([&] { images->SetCurrentIndex("noSuchIndex"); }), "noSuchIndex"},
      {message([&] { images->GetFieldValue("noSuchField"); }), "noSuchField"},
      {message([&] { db_->OpenQuery("SELECT * FROM albumTable ORDER BY nope"); }), "nope"},
      {message([&] { db_->OpenQuery("SELECT * FROM nothing ORDER BY x"); }), "nothing"},
      {message([&] { db_->OpenQuery("SELECT title FROM albumTable"); }), "unsupported query"},
  };
  // Every message has to name both the missing object and the catalog's path.
  for (const auto& [text, name] : cases) {
    EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_NE(text.find(path_), std::string::npos) << text;
  }
  // After Close, a recordset opened earlier throws instead of reading, and the database refuses
  // new tables.
  db_->Close();
  EXPECT_THROW(images->IsEOF(), SourceCatalogException);
  EXPECT_THROW(db_->OpenTable("imageTable"), SourceCatalogException);
}

// The modification time and every byte stay the same, and the folder still holds exactly one
// entry, so opening and reading leave no lock or side file behind.
TEST_F(Contract, FileIsOnlyRead) {
  struct stat before {}, after {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  std::ifstream in(path_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  {
    auto db = MakeJetDatabase();
    db->Open(path_, kConnect);
    for (const char* t : {"imageTable", "albumTable", "albumImagesTable"}) db->OpenTable(t);
  }
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  std::ifstream again(path_, std::ios::binary);
  EXPECT_EQ(bytes, std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()));
  const auto dir = std::filesystem::path(path_).parent_path();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST(BadFiles, FailWithTheFileNameAndCause) {
  const std::string dir = TempDir("bad");
  const std::string good = WriteCatalog(dir, mkcatalog::JsonCatalog(kCatalog));
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Copies the good file and overwrites bytes 8192 to 12287, the third 4096-byte page, which the
  // expected message calls "page 2", so pages count from 0.
  std::string garbagePage2 = bytes;
  for (size_t i = 2 * 4096; i < 3 * 4096; ++i) garbagePage2[i] = char(i * 7);
  const struct {
    const char* name;
    std::string content;
    const char* connect;
    const char* cause;
  } cases[] = {
      {"empty.mdb", "", kConnect, "too short"},
      {"text.mdb", std::string(8192, 'x'), kConnect, "not a Jet database"},
      {"truncated.mdb", bytes.substr(0, bytes.size() - 100), kConnect, "truncated"},
      {"headeronly.mdb", bytes.substr(0, 4096), kConnect, "page 2"},
      {"page2.mdb", garbagePage2, kConnect, "page 2"},
      {"wrongpw.mdb", bytes, ";PWD=tq4mwz8rn", "wrong password"},
      {"nopw.mdb", bytes, "", "wrong password"},
  };
  // Each bad file must fail to open, with a message that gives its full path and the expected
  // cause.
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.content;
    auto db = MakeJetDatabase();
    try {
      db->Open(path, c.connect);
      ADD_FAILURE() << c.name << " opened";
    } catch (const SourceCatalogException& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
    }
  }
  auto db = MakeJetDatabase();
  // A path that does not exist and a path that names a folder are both refused with the same
  // exception type.
  EXPECT_THROW(db->Open(dir + "/missing.mdb", kConnect), SourceCatalogException);
  EXPECT_THROW(db->Open(dir, kConnect), SourceCatalogException);
}

// A few thousand rows: multi-level indexes and many data pages; every seek and every per-album
// query must agree with a plain walk of the table.
TEST(LargerCatalog, SeeksAndAlbumQueriesAgreeWithAWalk) {
  // A fixed seed makes the random catalog the same on every run, so the counts asserted below
  // (2500 images, 25 albums) hold.
  mkcatalog::RandomOptions options;
  options.images = 2500;
  options.seed = 11;
  const std::string file = WriteCatalog(TempDir("larger"), mkcatalog::RandomCatalog(options));
  auto db = MakeJetDatabase();
  db->Open(file, kConnect);
  auto images = db->OpenTable("imageTable");
  std::vector<int32_t> ids;
  for (; !images->IsEOF(); images->MoveNext()) ids.push_back(std::get<int32_t>(images->GetFieldValue("imageID")));
  ASSERT_EQ(ids.size(), 2500u);
  // Seeks every imageID found by the walk, so each entry of a multi-level index is reached at
  // least once.
  images->SetCurrentIndex("imageIDIndex");
  for (int32_t id : ids) {
    ASSERT_TRUE(images->Seek("=", id)) << id;
    ASSERT_EQ(std::get<int32_t>(images->GetFieldValue("imageID")), id);
  }
  // The test expects no image with id 0, so this seek must report no match.
  EXPECT_FALSE(images->Seek("=", 0));
  // The inner std::map keeps albumOrder ascending, which is the order the query's ORDER BY has to
  // match row by row.
  std::map<int32_t, std::map<int32_t, int32_t>> byAlbum;  // album -> order -> image
  auto all = db->OpenTable("albumImagesTable");
  for (; !all->IsEOF(); all->MoveNext())
    byAlbum[std::get<int32_t>(all->GetFieldValue("albumID"))][std::get<int32_t>(all->GetFieldValue("albumOrder"))] =
        std::get<int32_t>(all->GetFieldValue("imageID"));
  ASSERT_EQ(byAlbum.size(), 25u);
  for (const auto& [album, orders] : byAlbum) {
    auto rs = db->OpenQuery("SELECT * FROM albumImagesTable WHERE albumID = " + std::to_string(album) +
                            " ORDER BY albumOrder");
    // The query's record count must equal the number of rows the walk found for that album, before
    // any row is compared.
    ASSERT_EQ(size_t(rs->GetRecordCount()), orders.size());
    for (const auto& [order, image] : orders) {
      ASSERT_FALSE(rs->IsEOF());
      EXPECT_EQ(std::get<int32_t>(rs->GetFieldValue("albumOrder")), order);
      EXPECT_EQ(std::get<int32_t>(rs->GetFieldValue("imageID")), image);
      rs->MoveNext();
    }
    EXPECT_TRUE(rs->IsEOF());
  }
}

}  // namespace
}  // namespace veld::source::testing
