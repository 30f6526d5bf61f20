// Bringing a catalog back to sound after a writer was killed in the middle of an operation, or
// after damage. What a kill can leave, and what is done about it:
//   - a record written past the count of its table (killed between the record and the header):
//     the count is taken from the file length, so the record is kept; bytes of a record cut short
//     are removed;
//   - a count larger than the file holds (a damaged header): the count of the records there;
//   - a key written without its record, or a record without its key (killed between the index and
//     the data file), or a tag that points past the table: the table's tags are rebuilt from its
//     records (an index file that cannot be read is made anew from the catalog's definitions);
//   - a counter not yet advanced past an identifier stored: raised above the highest one.
// A sound catalog is not written at all. Runs only while no other handle has the catalog open.
#pragma once

#include <string>
#include <vector>

namespace VELD_DB {

struct RepairReport {
  std::vector<std::string> changes;     // one line each, "table: what was changed"
  std::vector<std::string> unrepaired;  // what could not be repaired, "table: problem"
};

// dir: the catalog directory, narrow, with or without a trailing separator.
RepairReport RepairCatalog(const std::string& dir);

}  // namespace VELD_DB
