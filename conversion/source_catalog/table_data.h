// One source table held in memory, column by column in a compact form, with its index definitions
// and the row orders derived from it (seek orders, ORDER BY orders, grouped orders), each built once
// on first use and kept for the life of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "conversion/source_catalog/source_catalog.h"

namespace veld::source {

enum class ValueKind { kInt32, kInt16, kDouble, kText };

// The values of one column for every row; only the vector of the column's kind is used. Text values
// are concatenated in `text`, value r ending at textEnd[r].
struct ColumnData {
  std::string name;
  ValueKind kind = ValueKind::kInt32;
  int jetType = 0;  // the column's Jet type code
  std::vector<int32_t> i32;
  std::vector<int16_t> i16;
  std::vector<double> f64;
  std::string text;
  std::vector<uint32_t> textEnd;

  SourceValue Value(size_t row) const;
  std::string_view Text(size_t row) const;
  // The numeric value of a row (0 for text).
  double Number(size_t row) const;
  // Orders two rows by their value in this column (numbers numerically, text byte-wise).
  int Compare(size_t a, size_t b) const;
};

struct IndexDef {
  std::string name;
  int keyColumn = -1;  // position in TableData::columns of the first key column; -1 when none
};

class TableData {
 public:
  std::string name;
  std::vector<ColumnData> columns;
  std::vector<IndexDef> indexes;
  size_t rowCount = 0;

  // Position of the column with this name, matched without regard to case; -1 when absent.
  int FindColumn(const std::string& columnName) const;
  const IndexDef* FindIndex(const std::string& indexName) const;

  // Row numbers ordered by `column`, then by `thenBy` (when >= 0), then by stored position.
  const std::vector<uint32_t>& Order(int column, int thenBy) const;
  // The range [first, last) of Order(column, thenBy) whose value in `column` equals `key`.
  std::pair<size_t, size_t> EqualRange(int column, int thenBy, double key) const;

 private:
  mutable std::map<std::pair<int, int>, std::vector<uint32_t>> orders_;
};

// Case-insensitive comparison of ASCII names.
bool NamesEqual(std::string_view a, std::string_view b);

}  // namespace veld::source
