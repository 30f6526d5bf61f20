// Generated catalogs against independent readers: mdbtools must list the tables, export every
// value the generator was given, and show the index definitions; our reader must return the same
// values at the contract's widths. Also: the same seed gives the same file, and JSON input.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/source_catalog/differential.h"
#include "tests/source_catalog/expected_values.h"
#include "tests/source_catalog/mdbtools.h"
#include "tools/veld-mkcatalog/json_catalog.h"
#include "tools/veld-mkcatalog/random_catalog.h"

namespace veld::source::testing {
namespace {

using mkcatalog::CatalogSource;
using mkcatalog::ColumnType;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks, in order, that the table list matches the source's order exactly, one name per line. For
// each table it then checks the header names and order, the row count and every cell. Last, it
// checks that each declared index appears in mdb-schema's output.
void ExpectMdbExportMatches(const std::string& file, const CatalogSource& source) {
  const auto& tables = source.Tables();
  std::string listed = RunShell("mdb-tables -1 " + ShellQuote(file));
  std::string expectedList;
  for (const auto& t : tables) expectedList += t.name + "\n";
  EXPECT_EQ(listed, expectedList);
  mkcatalog::Row row;
  for (size_t t = 0; t < tables.size(); ++t) {
    const auto& schema = tables[t];
    SCOPED_TRACE(schema.name);
    const Export e = MdbExport(file, schema.name);
    // mdb-export must have reported nothing on its error stream for this table.
    EXPECT_EQ(e.errors, "");
    ASSERT_EQ(e.header.size(), schema.columns.size());
    for (size_t c = 0; c < schema.columns.size(); ++c) EXPECT_EQ(e.header[c], schema.columns[c].name);
    // ASSERT leaves the function, so a row-count mismatch also skips later tables and the index
    // check.
    ASSERT_EQ(e.rows.size(), source.RowCount(t));
    for (size_t r = 0; r < e.rows.size(); ++r) {
      source.GetRow(t, r, &row);
      ASSERT_EQ(e.rows[r].size(), row.size()) << "row " << r;
      for (size_t c = 0; c < row.size(); ++c) {
        const auto& column = schema.columns[c];
        // Only dates that hold a value are compared numerically; a missing date goes through
        // ExportText and must print "NULL".
        if (column.type == ColumnType::kDateTime && std::holds_alternative<double>(row[c])) {
          EXPECT_NEAR(ExportDateSeconds(e.rows[r][c]), OleDateSeconds(std::get<double>(row[c])), 1)
              << "row " << r << " " << column.name;
        } else {
          EXPECT_EQ(e.rows[r][c], ExportText(column, row[c])) << "row " << r << " " << column.name;
        }
      }
    }
  }
  // The PostgreSQL dialect lowercases names, so the expected line is built from lowercased names.
  // For example, table albumTable with index ix on albumID gives CREATE INDEX "albumtable_ix_idx"
  // ON "albumtable" ("albumid");
  const std::string schemaText = RunShell("mdb-schema --no-relations " + ShellQuote(file) + " postgres");
  for (const auto& t : tables)
    for (const auto& index : t.indexes) {
      auto lower = [](std::string s) {
        // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative
        // values, which is undefined.
        for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
      };
      const std::string line = "CREATE INDEX \"" + lower(t.name) + "_" + lower(index.name) + "_idx\" ON \"" +
                               lower(t.name) + "\" (\"" + lower(t.columns[index.column].name) + "\");";
      EXPECT_NE(schemaText.find(line), std::string::npos) << line;
    }
}

// Opens with the same password WriteCatalog uses by default. Values must equal ReaderValue
// exactly, and the loop advances the row index and the recordset together.
void ExpectReaderMatches(const std::string& file, const CatalogSource& source) {
  auto db = MakeJetDatabase();
  db->Open(file, ";PWD=Tq4mWz8Rn");
  mkcatalog::Row row;
  for (size_t t = 0; t < source.Tables().size(); ++t) {
    const auto& schema = source.Tables()[t];
    SCOPED_TRACE(schema.name);
    auto rs = db->OpenTable(schema.name);
    ASSERT_EQ(size_t(rs->GetRecordCount()), source.RowCount(t));
    for (size_t r = 0; r < source.RowCount(t); ++r, rs->MoveNext()) {
      ASSERT_FALSE(rs->IsEOF());
      source.GetRow(t, r, &row);
      for (size_t c = 0; c < row.size(); ++c)
        ASSERT_EQ(rs->GetFieldValue(schema.columns[c].name), ReaderValue(schema.columns[c], row[c]))
            << "row " << r << " " << schema.columns[c].name;
    }
    // EOF after the last source row shows the reader returns no rows beyond the count.
    EXPECT_TRUE(rs->IsEOF());
  }
}

TEST(Generator, AwkwardCatalogReadsBackThroughMdbtoolsAndReader) {
  mkcatalog::RandomOptions options;
  options.seed = 7;
  options.images = 130;
  options.awkward = true;
  const mkcatalog::RandomCatalog source(options);
  const std::string file = WriteCatalog(TempDir("awkward"), source);
  // The reader is checked before the mdbtools test, so it still runs when mdbtools is missing.
  ExpectReaderMatches(file, source);
  if (!MdbToolsAvailable()) GTEST_SKIP() << "mdbtools is not installed";
  ExpectMdbExportMatches(file, source);
}

TEST(Generator, JsonCatalogWithNullsBooleansAndLongValues) {
  // Covers missing keys (pathnameID 2 has no pathname), an explicit null, a surrogate pair, an
  // empty text, the int32 and int16 maxima, and texts of 5000 and 3000 characters.
  const std::string json = R"({"creationDate": 40000.75, "tables": {
    "administrativeInfo": [{"version": 3, "vacuumNeeded": true}],
    "pathnameTable": [{"pathnameID": 1, "pathname": "C:\\A>b\\"}, {"pathnameID": 2}],
    "imageTable": [{"imageID": -5, "pathnameID": 1, "fileName": "\u00e9\ud83c\udf89.jpg",
                    "fileSysModificationDate": 38143.5, "hidden": -1, "presentationDateSource": 32767},
                   {"imageID": 2147483647, "fileName": ""}],
    "keywordTable": [{"keywordID": 1, "title": ")" + std::string(5000, 'k') + R"(", "description": null}],
    "albumTable": [{"albumID": 1, "title": ")" + std::string(3000, 'a') + R"("}]}})";
  const mkcatalog::JsonCatalog source(json);
  // The creation date is taken from the JSON as given.
  EXPECT_EQ(*source.creationDate, 40000.75);
  const std::string file = WriteCatalog(TempDir("json"), source);
  ExpectReaderMatches(file, source);
  if (!MdbToolsAvailable()) GTEST_SKIP() << "mdbtools is not installed";
  ExpectMdbExportMatches(file, source);
}

// Every generator option, read by our reader and by mdb-export: the same rows and values. The
// larger case gives reference usage maps, multi-level indexes and long-value chains.
TEST(Generator, EveryOptionReadsAlikeInOurReaderAndMdbExport) {
  if (!MdbToolsAvailable()) GTEST_SKIP() << "mdbtools is not installed";
  // Each case starts from defaults with 200 images, and the case's lambda then changes only the
  // options it names.
  auto with = [](auto set) {
    mkcatalog::RandomOptions o;
    o.images = 200;
    set(o);
    return o;
  };
  const struct {
    const char* name;
    mkcatalog::RandomOptions options;
    std::u16string password;
  } cases[] = {
      {"plain", with([](auto&) {}), u"Tq4mWz8Rn"},
      {"no-password", with([](auto&) {}), u""},
      {"long-password", with([](auto& o) { o.seed = 5; }), u"20-characters-long!!"},
      {"awkward", with([](auto& o) { o.awkward = true, o.seed = 3; }), u"Tq4mWz8Rn"},
      {"duplicates", with([](auto& o) { o.duplicatePaths = o.duplicateAlbumTitles = true; }), u"Tq4mWz8Rn"},
      {"sizes", with([](auto& o) {
         o.dirs = 3, o.albums = 2, o.albumImages = 7, o.keywords = 1, o.keywordImages = 2, o.exif = 0, o.folders = 0;
       }),
       u"Tq4mWz8Rn"},
      {"no-images", with([](auto& o) { o.images = 0; }), u"Tq4mWz8Rn"},
      {"larger", with([](auto& o) { o.images = 15000, o.awkward = true; }), u"Tq4mWz8Rn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = WriteCatalog(TempDir(std::string("options-") + c.name),
                                          mkcatalog::RandomCatalog(c.options), c.password);
    // Each UTF-16 unit is cut to one byte. The passwords here are all ASCII, so they pass
    // unchanged, and the empty one gives ";PWD=".
    std::string connect = ";PWD=";
    for (char16_t ch : c.password) connect.push_back(char(ch));
    ExpectReaderAgreesWithMdbExport(file, connect);
  }
}

TEST(Generator, JsonErrorsNameTheirPlace) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"tables": {"noTable": []}})", "unknown table noTable"},
      {R"({"tables": {"imageTable": [{"nope": 1}]}})", "no column nope"},
      {R"({"tables": {"imageTable": [{"imageID": "x"}]}})", "row 0, column imageID"},
      {R"({"tables": {"imageTable": [{"imageID": 1.5}]}})", "an integer is expected"},
      {R"({"tables": )", "at byte"},
  };
  for (const auto& c : cases) {
    // Each case must throw std::runtime_error whose message contains the fragment; returning
    // normally is recorded as a failure.
    try {
      mkcatalog::JsonCatalog source(c.json);
      ADD_FAILURE() << c.json;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The JSON reader accepts these values, so the rejection must come from the writer.
  const mkcatalog::JsonCatalog tooLong(R"({"tables": {"EXIFTable": [{"cameraMake": ")" + std::string(256, 'm') +
                                       R"("}], "imageTable": [{"imageID": 3000000000}]}})");
  EXPECT_THROW(WriteCatalog(TempDir("toolong"), tooLong), std::runtime_error);
}

TEST(Generator, SameSeedSameFileOtherSeedOtherFile) {
  mkcatalog::RandomOptions options;
  options.images = 300;
  options.awkward = true;
  // Two writes with identical options, into different directories, must give identical bytes; only
  // the seed changes for the third write.
  const std::string a = ReadFile(WriteCatalog(TempDir("seed-a"), mkcatalog::RandomCatalog(options)));
  const std::string b = ReadFile(WriteCatalog(TempDir("seed-b"), mkcatalog::RandomCatalog(options)));
  options.seed = 2;
  const std::string c = ReadFile(WriteCatalog(TempDir("seed-c"), mkcatalog::RandomCatalog(options)));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(Generator, SizesFollowTheImageCountUnlessGiven) {
  mkcatalog::RandomOptions options;
  options.images = 1000;
  const mkcatalog::RandomCatalog proportional(options);
  // imageTable, pathnameTable, administrativeInfo, managedFolderTable, EXIFTable, albumTable,
  // albumImagesTable, originalTable, keywordTable, keywordImagesTable
  const size_t expected[] = {1000, 100, 1, 3, 500, 10, 1000, 50, 20, 3000};
  for (size_t t = 0; t < std::size(expected); ++t) EXPECT_EQ(proportional.RowCount(t), expected[t]) << t;
  options.dirs = 7;
  options.albums = 2;
  options.albumImages = 9;
  options.keywords = 4;
  options.keywordImages = 5;
  options.exif = 6;
  options.folders = 1;
  const mkcatalog::RandomCatalog given(options);
  // Each count given above replaces its derived value. imageTable, administrativeInfo and
  // originalTable keep 1000, 1 and 50, since no option for them was set.
  const size_t sized[] = {1000, 7, 1, 1, 6, 2, 9, 50, 4, 5};
  for (size_t t = 0; t < std::size(sized); ++t) EXPECT_EQ(given.RowCount(t), sized[t]) << t;
}

}  // namespace
}  // namespace veld::source::testing
