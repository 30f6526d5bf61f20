// The tables of an old catalog as the generator sees them: column types, indexes and cell values,
// the schema of the photo catalog (imageTable, pathnameTable, ...) and the row source interface that
// feeds a writer one row at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace veld::mkcatalog {

// Jet column types the generator writes.
enum class ColumnType { kLong, kInteger, kYesNo, kDateTime, kText, kMemo, kBinary, kOle };

struct ColumnDef {
  std::string name;
  ColumnType type = ColumnType::kLong;
  int textChars = 255;  // kText: the declared length in characters (at most 255)
};

// A single-column ascending index on column `column`.
struct IndexDef {
  std::string name;
  size_t column = 0;
};

struct TableSchema {
  std::string name;
  std::vector<ColumnDef> columns;
  std::vector<IndexDef> indexes;
  bool system = false;
};

// One cell: NULL, an integer (Long, Integer, Yes/No as 0/non-zero), a date or double, text (UTF-16),
// or raw bytes (Binary, OLE).
using Cell = std::variant<std::monostate, int64_t, double, std::u16string, std::string>;
using Row = std::vector<Cell>;

// The rows of a catalog, produced on demand so that large catalogs are never held in memory.
class CatalogSource {
 public:
  virtual ~CatalogSource() = default;
  virtual const std::vector<TableSchema>& Tables() const = 0;
  virtual size_t RowCount(size_t table) const = 0;
  // Fills `row` with the cells of row `index` of table `table`, one per column.
  virtual void GetRow(size_t table, size_t index, Row* row) const = 0;
};

// The ten tables of the old photo catalog with their columns and indexes.
std::vector<TableSchema> OldCatalogSchema();

// Position of a column in a schema by exact name; throws std::runtime_error when absent.
size_t ColumnIndex(const TableSchema& table, const std::string& column);

}  // namespace veld::mkcatalog
