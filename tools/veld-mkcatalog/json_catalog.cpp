// Turning a JSON catalog description into rows of the old catalog's tables.
#include "tools/veld-mkcatalog/json_catalog.h"

#include <stdexcept>

#include "platform/codepage.h"
#include "tools/veld-mkcatalog/json_value.h"

namespace veld::mkcatalog {
namespace {

// Converts with the platform's UTF-8 code page. JSON strings reach here already UTF-8, with their
// escapes decoded by the parser.
std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  platform::narrowToWide(platform::kCodePageUtf8, utf8, &out);
  return out;
}

// JSON null gives an empty cell for every column type. Otherwise the column type decides which
// JSON kinds are accepted, and `where` names the table, row and column in any error.
Cell ToCell(const ColumnDef& column, const JsonValue& v, const std::string& where) {
  if (v.kind == JsonValue::kNull) return std::monostate{};
  switch (column.type) {
    case ColumnType::kLong:
    case ColumnType::kInteger:
    case ColumnType::kYesNo:
      // Yes/No takes true/false as 1/0 and also any integer through the next line.
      if (v.kind == JsonValue::kBool && column.type == ColumnType::kYesNo) return int64_t(v.boolean);
      // isInteger is false for a number written with a fraction or exponent, or one outside int64.
      // For example, 1.0 and 1e3 are rejected here.
      if (v.kind == JsonValue::kNumber && v.isInteger) return v.integer;
      throw std::runtime_error(where + ": an integer is expected");
    case ColumnType::kDateTime:
      // Any JSON number is accepted as a date, including integers such as 38143.
      if (v.kind == JsonValue::kNumber) return v.number;
      throw std::runtime_error(where + ": an OLE date number is expected");
    default:
      // Every remaining column type, Text and Memo among them, takes a string converted to UTF-16.
      if (v.kind == JsonValue::kString) return Utf16(v.string);
      throw std::runtime_error(where + ": a string is expected");
  }
}

}  // namespace

// tables_ is declared before rows_, so rows_ gets one empty row list per table of the old schema.
JsonCatalog::JsonCatalog(const std::string& jsonText) : tables_(OldCatalogSchema()), rows_(tables_.size()) {
  const JsonValue doc = ParseJson(jsonText);
  if (doc.kind != JsonValue::kObject) throw std::runtime_error("JSON: the document must be an object");
  for (const auto& [key, value] : doc.members) {
    // A known key with the wrong JSON kind, such as a numeric "password", falls through to the
    // unexpected-member error.
    if (key == "password" && value.kind == JsonValue::kString) {
      password = Utf16(value.string);
    } else if (key == "creationDate" && value.kind == JsonValue::kNumber) {
      creationDate = value.number;
    } else if (key == "tables" && value.kind == JsonValue::kObject) {
      for (const auto& [tableName, rows] : value.members) {
        size_t t = 0;
        while (t < tables_.size() && tables_[t].name != tableName) ++t;
        if (t == tables_.size()) throw std::runtime_error("JSON: unknown table " + tableName);
        if (rows.kind != JsonValue::kArray) throw std::runtime_error("JSON: table " + tableName + " must be an array");
        for (size_t r = 0; r < rows.items.size(); ++r) {
          const JsonValue& object = rows.items[r];
          const std::string where = "JSON: table " + tableName + ", row " + std::to_string(r);
          if (object.kind != JsonValue::kObject) throw std::runtime_error(where + ": must be an object");
          // Cells not named in the object keep their default value. A column named twice keeps the
          // later value.
          Row row(tables_[t].columns.size());
          for (const auto& [column, cell] : object.members) {
            const size_t c = ColumnIndex(tables_[t], column);
            row[c] = ToCell(tables_[t].columns[c], cell, where + ", column " + column);
          }
          rows_[t].push_back(std::move(row));
        }
      }
    } else {
      throw std::runtime_error("JSON: unexpected member " + key);
    }
  }
}

}  // namespace veld::mkcatalog
