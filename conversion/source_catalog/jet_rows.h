// Extraction of row values from libmdb's current row into a TableData column store: integers, dates
// and floating point from the raw bytes, text decoded from Jet's storage to the ANSI code page, memo
// and OLE values followed through their long-value pages with our own bounds checks.
#pragma once

#include <string>

#include "conversion/source_catalog/jet_file.h"

namespace veld::source {

// Fills `table` (its columns already described) from every row of the libmdb table. Returns false
// with the cause in `error` when a row is damaged.
bool LoadRows(const JetFile& file, MdbHandle* mdb, MdbTableDef* mdbTable, int ansiCodePage,
              TableData* table, std::string* error);

}  // namespace veld::source
