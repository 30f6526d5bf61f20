// Value access on the column store of a loaded table and the cached row orders used by seeks and
// by the ordered queries: sorted once, then answered by binary search.
#include "conversion/source_catalog/table_data.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace veld::source {

// Gives typed access to a table held column by column and builds sorted row orders for lookups.
// Order sorts row numbers once for each (column, thenBy) pair using ColumnData::Compare and caches
// the result in the table's mutable map. Later calls, including every EqualRange, reuse that
// cached order, and EqualRange binary-searches it by a numeric key. NamesEqual matches column and
// index names by folding only ASCII A to Z, so "Id" and "ID" match but every other byte must be
// identical.
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

std::string_view ColumnData::Text(size_t row) const {
  // Values are packed end to end, so each one begins where the previous one ends: with text
  // "abcde" and textEnd {3, 5}, row 1 starts at 3 with length 2, giving "de".
  const size_t begin = row == 0 ? 0 : textEnd[row - 1];
  return std::string_view(text).substr(begin, textEnd[row] - begin);
}

SourceValue ColumnData::Value(size_t row) const {
  switch (kind) {
    case ValueKind::kInt32: return i32[row];
    case ValueKind::kInt16: return i16[row];
    case ValueKind::kDouble: return f64[row];
    case ValueKind::kText: return std::string(Text(row));
  }
  return int32_t{0};
}

double ColumnData::Number(size_t row) const {
  switch (kind) {
    case ValueKind::kInt32: return i32[row];
    case ValueKind::kInt16: return i16[row];
    case ValueKind::kDouble: return f64[row];
    case ValueKind::kText: return 0;
  }
  return 0;
}

int ColumnData::Compare(size_t a, size_t b) const {
  if (kind == ValueKind::kText) return Text(a).compare(Text(b));
  // NaN (possible in a damaged date column) sorts first so that the order stays a strict weak one.
  const double x = Number(a), y = Number(b);
  const bool nx = std::isnan(x), ny = std::isnan(y);
  // When only x is NaN this gives 0 - 1 = -1, so the NaN row sorts first; two NaNs compare equal.
  if (nx || ny) return int(ny) - int(nx);
  return x < y ? -1 : (y < x ? 1 : 0);
}

int TableData::FindColumn(const std::string& columnName) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (NamesEqual(columns[i].name, columnName)) return int(i);
  return -1;
}

const IndexDef* TableData::FindIndex(const std::string& indexName) const {
  for (const IndexDef& index : indexes)
    if (NamesEqual(index.name, indexName)) return &index;
  return nullptr;
}

const std::vector<uint32_t>& TableData::Order(int column, int thenBy) const {
  // try_emplace adds an empty vector only the first time a pair is asked for. Later calls find the
  // cached order, and the returned reference stays valid because inserting into a std::map does
  // not move existing nodes.
  auto [it, inserted] = orders_.try_emplace({column, thenBy});
  std::vector<uint32_t>& order = it->second;
  if (!inserted) return order;
  order.resize(rowCount);
  std::iota(order.begin(), order.end(), 0u);
  const ColumnData& first = columns[size_t(column)];
  const ColumnData* second = thenBy >= 0 ? &columns[size_t(thenBy)] : nullptr;
  // stable_sort keeps rows with equal keys in stored order, which gives the last tie-break the
  // header promises.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int c = first.Compare(a, b);
    if (c != 0 || second == nullptr) return c < 0;
    return second->Compare(a, b) < 0;
  });
  return order;
}

std::pair<size_t, size_t> TableData::EqualRange(int column, int thenBy, double key) const {
  const std::vector<uint32_t>& order = Order(column, thenBy);
  const ColumnData& c = columns[size_t(column)];
  // Finds the first position whose number is not below key, which needs the cached order to be
  // ascending by this column's numbers.
  const auto first = std::partition_point(order.begin(), order.end(),
                                          [&](uint32_t row) { return c.Number(row) < key; });
  // Searching from there, the rows equal to key form one run, which ends at the first larger
  // value.
  const auto last = std::partition_point(first, order.end(),
                                         [&](uint32_t row) { return c.Number(row) == key; });
  return {size_t(first - order.begin()), size_t(last - order.begin())};
}

}  // namespace veld::source
