// The catalog validator: every table's data and memo file (d4verify), every compound index against
// its records (i4check), and the administrative counters against the IDs stored. Product code run
// by veld-catalog check and by the tests; reads the files through its own engine context and never
// changes them.
#pragma once

#include <string>
#include <vector>

namespace VELD_DB {

struct CatalogCheck {
  std::vector<std::string> problems;  // one line each, "table: problem"
  std::vector<std::string> notes;     // what was checked, one line per table
  bool sound() const { return problems.empty(); }
};

// dir: the catalog directory, narrow, with or without a trailing separator.
CatalogCheck CheckCatalog(const std::string& dir);

}  // namespace VELD_DB
