// Reading a table's rows: the data pages its owned-pages map lists, each live row split into column
// values (jet_format.h gives the row layouts), values converted to the contract's widths and text to
// the ANSI code page, long values followed to their pages, and appended to a TableData column store.
#pragma once

#include "conversion/source_catalog/jet_definition.h"
#include "conversion/source_catalog/table_data.h"

namespace veld::source::jet {

// The width a column's values are delivered in.
ValueKind KindOf(uint8_t columnType);

// Appends every row of the table to `table`, whose columns correspond one to one to def.columns.
// Throws SourceCatalogException naming the file, page and cause when a row is damaged.
void LoadRows(const PageFile& file, const TableDefinition& def, int ansiCodePage, TableData* table);

}  // namespace veld::source::jet
