// The reader against mdb-export on any Jet file: every table mdb-tables lists, every row and value
// compared at the contract's widths (dates to the second, text as mdbtools can show it).
#pragma once

#include <string>

namespace veld::source::testing {

// Expects our reader, opened with `connect`, to return the rows mdb-export prints for every user
// table of the file. Call only when MdbToolsAvailable().
void ExpectReaderAgreesWithMdbExport(const std::string& path, const std::string& connect);

}  // namespace veld::source::testing
