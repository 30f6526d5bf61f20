// Reading the old catalog's rows at the widths the conversion takes them: 32-bit and 16-bit
// integers, OLE dates and narrow text, with a clear error naming the table and field when a value
// has another kind. Also the opening of the tables that may be absent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "conversion/source_catalog/source_catalog.h"

namespace veld::conversion {

// A recordset together with the table it reads, for error messages.
struct SourceTable {
  std::unique_ptr<source::SourceRecordset> rows;
  std::string name;

  source::SourceRecordset* operator->() const { return rows.get(); }
  explicit operator bool() const { return rows != nullptr; }

  int32_t Long(const char* field) const;
  int16_t Short(const char* field) const;
  double Date(const char* field) const;
  std::string Text(const char* field) const;
};

// A table-type recordset; a missing table throws like every other failure of the source.
SourceTable OpenSourceTable(source::SourceDatabase& db, const std::string& table);
// A table-type recordset, or an empty SourceTable when the catalog has no such table; every other
// failure still throws.
SourceTable OpenOptionalSourceTable(source::SourceDatabase& db, const std::string& table);
// A recordset over the rows of an ordered query; `name` labels it in errors.
SourceTable OpenSourceQuery(source::SourceDatabase& db, const std::string& sql, const std::string& name);

}  // namespace veld::conversion
