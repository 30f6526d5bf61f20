// Typed reads of source values and the opening of source tables.
#include "conversion/driver/source_fields.h"

#include <type_traits>

namespace veld::conversion {

namespace {

using source::SourceCatalogException;
using source::SourceValue;

[[noreturn]] void WrongKind(const SourceTable& t, const char* field, const char* wanted) {
  throw SourceCatalogException("table \"" + t.name + "\": field \"" + field + "\" does not hold " + wanted);
}

// The value as a number, whatever numeric width the reader delivered it in.
template <typename T>
T Number(const SourceTable& t, const char* field, const char* wanted) {
  const SourceValue v = t.rows->GetFieldValue(field);
  if (const auto* i = std::get_if<int32_t>(&v)) return static_cast<T>(*i);
  if (const auto* s = std::get_if<int16_t>(&v)) return static_cast<T>(*s);
  if (const auto* d = std::get_if<double>(&v)) {
    if constexpr (std::is_floating_point_v<T>) return *d;
  }
  WrongKind(t, field, wanted);
}

}  // namespace

int32_t SourceTable::Long(const char* field) const { return Number<int32_t>(*this, field, "an integer"); }

int16_t SourceTable::Short(const char* field) const { return Number<int16_t>(*this, field, "an integer"); }

double SourceTable::Date(const char* field) const { return Number<double>(*this, field, "a date"); }

std::string SourceTable::Text(const char* field) const {
  SourceValue v = rows->GetFieldValue(field);
  if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
  WrongKind(*this, field, "text");
}

SourceTable OpenSourceTable(source::SourceDatabase& db, const std::string& table) {
  return SourceTable{db.OpenTable(table), table};
}

SourceTable OpenOptionalSourceTable(source::SourceDatabase& db, const std::string& table) {
  try {
    return OpenSourceTable(db, table);
  } catch (const SourceCatalogException& e) {
    // The reader names a table the file does not have as: no table "NAME".
    if (std::string(e.what()).find("no table \"" + table + "\"") != std::string::npos) return SourceTable{};
    throw;
  }
}

SourceTable OpenSourceQuery(source::SourceDatabase& db, const std::string& sql, const std::string& name) {
  return SourceTable{db.OpenQuery(sql), name};
}

}  // namespace veld::conversion
