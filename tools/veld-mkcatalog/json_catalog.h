// A catalog described in JSON, held in memory:
//   { "password": "Tq4mWz8Rn", "creationDate": 38143.5,
//     "tables": { "imageTable": [ { "imageID": 1, "fileName": "a.jpg", ... }, ... ], ... } }
// Table and column names are those of the old catalog; tables left out are empty, columns left
// out or null are NULL. Long/Integer take integers, Yes/No true/false (or 0/1), Date/Time an OLE
// date number, Text/Memo a string. "password" and "creationDate" are optional.
#pragma once

#include <optional>
#include <string>

#include "tools/veld-mkcatalog/catalog_schema.h"

namespace veld::mkcatalog {

class JsonCatalog final : public CatalogSource {
 public:
  // Throws std::runtime_error naming the table, row and column of a bad value.
  explicit JsonCatalog(const std::string& jsonText);
  const std::vector<TableSchema>& Tables() const override { return tables_; }
  size_t RowCount(size_t table) const override { return rows_[table].size(); }
  void GetRow(size_t table, size_t index, Row* row) const override { *row = rows_[table][index]; }

  std::optional<std::u16string> password;
  std::optional<double> creationDate;

 private:
  std::vector<TableSchema> tables_;
  std::vector<std::vector<Row>> rows_;
};

}  // namespace veld::mkcatalog
