// veld-catalog dump: every table of a catalog directory with its fields, its tags and its records,
// as readable text or as one JSON document. Reads through its own read-only engine context.
#pragma once

#include <string>

namespace veld::catalog_tool {

// Writes the dump to standard output; returns the process status (0, or 1 when a table could
// not be read).
int DumpCatalog(const std::string& dir, bool json);

}  // namespace veld::catalog_tool
