// The reader on real Jet 3 and Jet 4 files made by other programs: every table, row and value
// agrees with mdb-export; index definitions are found; passwords are checked; encoded pages read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "conversion/source_catalog/jet_file.h"
#include "tests/source_catalog/mdbtools.h"

namespace veld::source::testing {
namespace {

std::string Sample(const std::string& name) { return VELD_SOURCE_DIR "/../shared/jet-samples/" + name; }

const char* const kSamples[] = {
    "mdbr_V2000_with-password.mdb", "mdbr_V2003_with-password.mdb", "mdbr_V2000_no-password.mdb",
    "mdbr_V1997_no-password.mdb",   "jkc_testV1997.mdb",            "jkc_test2V2000.mdb",
    "jkc_indexTestV2000.mdb",       "jkc_compIndexTestV2000.mdb",   "jkc_testUnicodeCompV2003.mdb",
    "jkce_db-enc.mdb"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// Compares one reader value with mdb-export's text for a column of Jet type `jetType`.
void ExpectSame(int jetType, const SourceValue& ours, const std::string& theirs, const std::string& where) {
  switch (jetType) {
    case MDB_OLE:
    case MDB_BINARY: return;  // stripped by the export
    case MDB_BOOL: EXPECT_EQ(std::get<int16_t>(ours) != 0 ? "1" : "0", theirs) << where; return;
    case MDB_DATETIME:
      if (theirs != "NULL") {
        EXPECT_NEAR(OleDateSeconds(std::get<double>(ours)), ExportDateSeconds(theirs), 1) << where;
      }
      return;
    case MDB_DOUBLE:
    case MDB_FLOAT:
    case MDB_MONEY:
      if (theirs != "NULL") {
        EXPECT_NEAR(std::get<double>(ours), std::strtod(theirs.c_str(), nullptr), 1e-4) << where;
      }
      return;
    default: break;
  }
  if (theirs == "NULL") {
    EXPECT_TRUE(ours == SourceValue(std::string()) || ours == SourceValue(int32_t{0}) ||
                ours == SourceValue(int16_t{0}))
        << where;
  } else if (const auto* s = std::get_if<std::string>(&ours)) {
    EXPECT_EQ(*s, theirs) << where;
  } else {
    const long long v = std::holds_alternative<int32_t>(ours) ? std::get<int32_t>(ours) : std::get<int16_t>(ours);
    EXPECT_EQ(std::to_string(v), theirs) << where;
  }
}

TEST(Samples, EveryTableAgreesWithMdbExport) {
  if (!MdbToolsAvailable()) GTEST_SKIP() << "mdbtools is not installed";
  for (const char* name : kSamples) {
    const std::string path = Sample(name);
    auto db = MakeJetDatabase();
    db->Open(path, ";PWD=password");
    JetFile file(path);
    for (const std::string& table : Lines(RunShell("mdb-tables -1 " + ShellQuote(path)))) {
      const std::string where = std::string(name) + " " + table;
      const Export e = MdbExport(path, table);
      const auto data = file.LoadTable(table);
      auto rs = db->OpenTable(table);
      ASSERT_EQ(size_t(rs->GetRecordCount()), e.rows.size()) << where;
      for (const auto& row : e.rows) {
        ASSERT_FALSE(rs->IsEOF());
        ASSERT_EQ(row.size(), e.header.size()) << where;
        for (size_t c = 0; c < row.size(); ++c) {
          const int column = data->FindColumn(e.header[c]);
          ASSERT_GE(column, 0) << where << " " << e.header[c];
          ExpectSame(data->columns[size_t(column)].jetType, rs->GetFieldValue(e.header[c]), row[c],
                     where + " " + e.header[c]);
        }
        rs->MoveNext();
      }
      EXPECT_TRUE(rs->IsEOF()) << where;
    }
  }
}

TEST(Samples, IndexDefinitionsAreFoundAndSeekable) {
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
  auto db = MakeJetDatabase();
  db->Open(Sample("jkce_db-enc.mdb"), "");
  auto rs = db->OpenTable("Table1");
  ASSERT_EQ(rs->GetRecordCount(), 2);
  EXPECT_FALSE(std::get<std::string>(rs->GetFieldValue("col1")).empty());
}

}  // namespace
}  // namespace veld::source::testing
