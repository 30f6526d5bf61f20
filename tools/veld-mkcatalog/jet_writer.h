// Writes a whole Jet 4 database file from a CatalogSource: the header with its masked password,
// the system catalog, and per table its definition, data pages, long-value pages, usage maps and
// index trees.
//
// File order: page 0 header, page 1 global usage map, page 2 the system catalog's definition, then
// per table a reserved definition page followed by its data, long-value and index pages, then the
// catalog's own data pages, the usage-map pages and any bitmap pages of large maps.
#pragma once

#include <string>

#include "tools/veld-mkcatalog/catalog_schema.h"

namespace veld::mkcatalog {

struct WriteOptions {
  std::u16string password;    // at most 20 characters; empty: none
  double creationDate = 0.0;  // OLE date stored in the header and the catalog rows
};

// Writes `source` to `path`; throws std::runtime_error with the cause.
void WriteJetDatabase(const std::string& path, const CatalogSource& source, const WriteOptions& options);

}  // namespace veld::mkcatalog
