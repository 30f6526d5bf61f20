// The reader on real Jet 3 and Jet 4 files made by other programs: every table, row and value
// agrees with mdb-export; index definitions are found; passwords are checked; encoded pages read;
// damaged files fail cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "conversion/source_catalog/jet_file.h"
#include "tests/source_catalog/differential.h"
#include "tests/source_catalog/mdbtools.h"

namespace veld::source::testing {
namespace {

std::string Sample(const std::string& name) { return VELD_SOURCE_DIR "/../shared/jet-samples/" + name; }

bool SamplesPresent() { return std::filesystem::exists(Sample("README.md")); }

TEST(Samples, EveryTableAgreesWithMdbExport) {
  if (!SamplesPresent()) GTEST_SKIP() << "no sample files in ../shared/jet-samples";
  if (!MdbToolsAvailable()) GTEST_SKIP() << "mdbtools is not installed";
  // Every sample; those with a password have "password".
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Sample(""))) {
    if (entry.path().extension() != ".mdb") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ExpectReaderAgreesWithMdbExport(entry.path().string(), ";PWD=password");
    ++files;
  }
  EXPECT_GE(files, 10u);
}

// Damaged files collected from fuzzing and from the field: each ends in a SourceCatalogException
// (at open or at the first table that touches the damage), quickly.
TEST(Samples, MalformedFilesFailCleanlyAndQuickly) {
  const std::filesystem::path dir = Sample("malformed");
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no files in ../shared/jet-samples/malformed";
  const char* const tables[] = {"imageTable",         "pathnameTable", "administrativeInfo",
                                "managedFolderTable", "EXIFTable",     "albumTable",
                                "albumImagesTable",   "originalTable", "keywordTable",
                                "keywordImagesTable", "Table1"};
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    const auto start = std::chrono::steady_clock::now();
    bool failed = false;
    try {
      JetFile file(path);
      for (const char* table : tables) {
        try {
          file.LoadTable(table);
        } catch (const SourceCatalogException& e) {
          EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
          failed = true;
        }
      }
    } catch (const SourceCatalogException& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      failed = true;
    }
    EXPECT_TRUE(failed) << path;
    // A hang guard, not a speed figure: these files are a few pages long.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0) << path;
  }
}

TEST(Samples, IndexDefinitionsAreFoundAndSeekable) {
  if (!SamplesPresent()) GTEST_SKIP() << "no sample files in ../shared/jet-samples";
  // jkc_indexTestV2000: Table1..3 each have a primary key on the Long column "id".
  auto db = MakeJetDatabase();
  db->Open(Sample("jkc_indexTestV2000.mdb"), "");
  auto rs = db->OpenTable("Table2");
  JetFile file(Sample("jkc_indexTestV2000.mdb"));
  const auto data = file.LoadTable("Table2");
  ASSERT_FALSE(data->indexes.empty());
  bool sought = false;
  for (const IndexDef& index : data->indexes) {
    if (index.keyColumn < 0 || data->columns[size_t(index.keyColumn)].name != "id") continue;
    rs->SetCurrentIndex(index.name);
    std::vector<int32_t> ids;
    for (auto walk = db->OpenTable("Table2"); !walk->IsEOF(); walk->MoveNext())
      ids.push_back(std::get<int32_t>(walk->GetFieldValue("id")));
    for (int32_t id : ids) {
      ASSERT_TRUE(rs->Seek("=", id));
      EXPECT_EQ(std::get<int32_t>(rs->GetFieldValue("id")), id);
    }
    EXPECT_FALSE(rs->Seek("=", -12345));
    sought = true;
  }
  EXPECT_TRUE(sought);
  // An index on a text column cannot take an integer key.
  const auto unicode = JetFile(Sample("jkc_testUnicodeCompV2003.mdb")).LoadTable("Table");
  auto other = MakeJetDatabase();
  other->Open(Sample("jkc_testUnicodeCompV2003.mdb"), "");
  auto table = other->OpenTable("Table");
  for (const IndexDef& index : unicode->indexes) {
    if (index.keyColumn >= 0 && unicode->columns[size_t(index.keyColumn)].kind == ValueKind::kText) {
      EXPECT_THROW(table->SetCurrentIndex(index.name), SourceCatalogException);
    }
  }
}

TEST(Samples, PasswordsAreCheckedExactly) {
  if (!SamplesPresent()) GTEST_SKIP() << "no sample files in ../shared/jet-samples";
  const struct {
    const char* file;
    const char* connect;
    bool opens;
  } cases[] = {
      {"mdbr_V2000_with-password.mdb", ";PWD=password", true},
      {"mdbr_V2003_with-password.mdb", ";PWD=password", true},
      {"mdbr_V2003_with-password.mdb", "pwd=password;", true},
      {"mdbr_V2000_with-password.mdb", ";PWD=Password", false},
      {"mdbr_V2003_with-password.mdb", ";PWD=passwor", false},
      {"mdbr_V2000_with-password.mdb", "", false},
      {"mdbr_V2000_no-password.mdb", ";PWD=anything", true},
      {"mdbr_V2000_no-password.mdb", "", true},
      {"mdbr_V1997_no-password.mdb", ";PWD=x", true},
      {"jkce_db-enc.mdb", "", true},
  };
  for (const auto& c : cases) {
    auto db = MakeJetDatabase();
    if (c.opens) {
      EXPECT_NO_THROW(db->Open(Sample(c.file), c.connect)) << c.file << " " << c.connect;
    } else {
      EXPECT_THROW(db->Open(Sample(c.file), c.connect), SourceCatalogException) << c.file << " " << c.connect;
    }
  }
}

TEST(Samples, EncodedPagesAreRead) {
  if (!SamplesPresent()) GTEST_SKIP() << "no sample files in ../shared/jet-samples";
  auto db = MakeJetDatabase();
  db->Open(Sample("jkce_db-enc.mdb"), "");
  auto rs = db->OpenTable("Table1");
  ASSERT_EQ(rs->GetRecordCount(), 2);
  EXPECT_FALSE(std::get<std::string>(rs->GetFieldValue("col1")).empty());
}

}  // namespace
}  // namespace veld::source::testing
