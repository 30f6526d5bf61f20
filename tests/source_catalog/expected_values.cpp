// Expected read-back values of generated catalogs.
#include "tests/source_catalog/expected_values.h"

#include "platform/codepage.h"
#include "tools/veld-mkcatalog/jet_writer.h"

namespace veld::source::testing {

using mkcatalog::Cell;
using mkcatalog::ColumnType;

std::string ExportText(const mkcatalog::ColumnDef& column, const Cell& cell) {
  // mdb-export never prints NULL for a yes/no column, so a missing boolean comes out as "0".
  if (std::holds_alternative<std::monostate>(cell)) return column.type == ColumnType::kYesNo ? "0" : "NULL";
  if (const auto* v = std::get_if<int64_t>(&cell)) {
    // Any non-zero boolean, for example -1, prints as "1".
    if (column.type == ColumnType::kYesNo) return *v != 0 ? "1" : "0";
    return std::to_string(*v);
  }
  if (const auto* text = std::get_if<std::u16string>(&cell)) {
    // mdbtools converts UCS-2, so each half of a surrogate pair comes out as "?".
    std::u16string bmp = *text;
    for (char16_t& c : bmp)
      if (c >= 0xD800 && c <= 0xDFFF) c = u'?';
    std::string out;
    platform::wideToNarrow(platform::kCodePageUtf8, bmp, &out);
    // An empty text is also printed as "NULL". Cells of other kinds, such as dates, give ""
    // because they are compared as seconds instead.
    return out.empty() ? "NULL" : out;  // mdb-export prints an empty text as NULL too
  }
  return "";
}

// Integers are cast to the column's width and a missing value becomes 0. A true yes/no becomes -1
// and a false or missing one 0. A missing date becomes 0.0, and a missing or non-text value in any
// other column becomes "".
SourceValue ReaderValue(const mkcatalog::ColumnDef& column, const Cell& cell) {
  const auto* v = std::get_if<int64_t>(&cell);
  switch (column.type) {
    case ColumnType::kLong: return int32_t(v ? *v : 0);
    case ColumnType::kInteger: return int16_t(v ? *v : 0);
    case ColumnType::kYesNo: return int16_t(v && *v ? -1 : 0);
    case ColumnType::kDateTime: {
      const auto* d = std::get_if<double>(&cell);
      return d ? *d : 0.0;
    }
    default: {
      std::string out;
      if (const auto* text = std::get_if<std::u16string>(&cell))
        platform::wideToNarrow(platform::kCodePageUtf8, *text, &out);
      return out;
    }
  }
}

std::string WriteCatalog(const std::string& dir, const mkcatalog::CatalogSource& source,
                         const std::u16string& password) {
  mkcatalog::WriteOptions options;
  options.password = password;
  // Every catalog written here gets this same fixed creation date through the options.
  options.creationDate = 38143.5;
  // The file name is fixed, so there is one catalog per directory, and each call gets its own
  // TempDir.
  const std::string path = dir + "/ImageCatalog.mdb";
  mkcatalog::WriteJetDatabase(path, source, options);
  return path;
}

}  // namespace veld::source::testing
