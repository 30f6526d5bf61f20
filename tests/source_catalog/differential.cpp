// Comparing the reader with mdb-export value by value.
#include "tests/source_catalog/differential.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "conversion/source_catalog/jet_file.h"
#include "conversion/source_catalog/jet_format.h"
#include "platform/codepage.h"
#include "tests/source_catalog/mdbtools.h"

namespace veld::source::testing {
namespace {

// Keeps only non-empty lines, so the trailing newline of mdb-tables output adds no empty table
// name.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// Text as mdbtools shows it: it converts UCS-2, so each half of a surrogate pair becomes "?".
std::string AsMdbtoolsShowsIt(const std::string& utf8) {
  std::u16string wide;
  platform::narrowToWide(platform::kCodePageUtf8, utf8, &wide);
  for (char16_t& c : wide)
    if (c >= 0xD800 && c <= 0xDFFF) c = u'?';
  std::string out;
  platform::wideToNarrow(platform::kCodePageUtf8, wide, &out);
  return out;
}

// Compares one reader value with mdb-export's text for a column of Jet type `jetType`.
void ExpectSame(int jetType, const SourceValue& ours, const std::string& theirs, const std::string& where) {
  // Types with their own comparison return here; every other type falls through to the NULL, text
  // or integer comparison below.
  switch (jetType) {
    case jet::kOle:
    case jet::kBinary:
      return;  // stripped by the export
    case jet::kBool:
      // The reader gives booleans as int16; any non-zero value, including the -1 the reader uses
      // for true, must match the export's "1".
      EXPECT_EQ(std::get<int16_t>(ours) != 0 ? "1" : "0", theirs) << where;
      return;
    case jet::kDateTime:
      if (theirs != "NULL") {
        // Dates are compared as seconds with a tolerance of 1, since the export text carries no
        // finer part; a NULL date is not compared.
        EXPECT_NEAR(OleDateSeconds(std::get<double>(ours)), ExportDateSeconds(theirs), 1) << where;
      }
      return;
    case jet::kDouble:
    case jet::kFloat:
    case jet::kMoney:
      if (theirs != "NULL") {
        // The export's decimal text is parsed and must lie within 1e-4 of the reader's double;
        // NULL is not compared.
        EXPECT_NEAR(std::get<double>(ours), std::strtod(theirs.c_str(), nullptr), 1e-4) << where;
      }
      return;
    default:
      break;
  }
  // The reader has no NULL, so an empty string or a zero at either integer width all count as
  // agreement with "NULL".
  if (theirs == "NULL") {
    EXPECT_TRUE(ours == SourceValue(std::string()) || ours == SourceValue(int32_t{0}) ||
                ours == SourceValue(int16_t{0}))
        << where;
  } else if (const auto* s = std::get_if<std::string>(&ours)) {
    EXPECT_EQ(AsMdbtoolsShowsIt(*s), theirs) << where;
  } else {
    // Any non-text value reaching here is an integer; both widths are widened to one type so a
    // single decimal comparison covers int32 and int16 columns.
    const long long v =
        std::holds_alternative<int32_t>(ours) ? std::get<int32_t>(ours) : std::get<int16_t>(ours);
    EXPECT_EQ(std::to_string(v), theirs) << where;
  }
}

}  // namespace

// The table list comes from mdb-tables, not from the reader, so a table the reader cannot open
// fails the check. Rows are compared in mdb-export order, columns are matched by header name, and
// each column's Jet type comes from JetFile because the reader's value does not carry it.
void ExpectReaderAgreesWithMdbExport(const std::string& path, const std::string& connect) {
  auto db = MakeJetDatabase();
  db->Open(path, connect);
  JetFile file(path);
  const std::vector<std::string> tables = Lines(RunShell("mdb-tables -1 " + ShellQuote(path)));
  EXPECT_FALSE(tables.empty()) << path;
  for (const std::string& table : tables) {
    const std::string where = path + " " + table;
    const Export e = MdbExport(path, table);
    // Used only for column metadata: FindColumn maps an export header to an index and gives its
    // jetType.
    const auto data = file.LoadTable(table);
    auto rs = db->OpenTable(table);
    // ASSERT returns from this whole function, so after a count mismatch the remaining tables are
    // not checked.
    ASSERT_EQ(size_t(rs->GetRecordCount()), e.rows.size()) << where;
    ASSERT_EQ(data->columns.size(), e.header.size()) << where;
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
    // Both sides have been walked in step, so EOF here proves the reader has no extra rows.
    EXPECT_TRUE(rs->IsEOF()) << where;
  }
}

}  // namespace veld::source::testing
