// What a generated catalog's cells should look like when read back: through mdb-export's text
// (integers, 0/1 booleans, UTF-8 text with characters outside the basic plane as "??", "NULL") and
// through the reader (the contract's widths, NULL as 0 or "").
#pragma once

#include <string>

#include "conversion/source_catalog/source_catalog.h"
#include "tools/veld-mkcatalog/catalog_schema.h"

namespace veld::source::testing {

// The cell as mdb-export prints it; dates are compared separately.
std::string ExportText(const mkcatalog::ColumnDef& column, const mkcatalog::Cell& cell);

// The value the reader must return for the cell, with the default UTF-8 code page.
SourceValue ReaderValue(const mkcatalog::ColumnDef& column, const mkcatalog::Cell& cell);

// Writes a catalog source to DIR/ImageCatalog.mdb with the converter's password (or the one given,
// empty for none); returns the path.
std::string WriteCatalog(const std::string& dir, const mkcatalog::CatalogSource& source,
                         const std::u16string& password = u"Tq4mWz8Rn");

}  // namespace veld::source::testing
