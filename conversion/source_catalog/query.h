// The two SQL shapes the conversion runs against the source catalog:
//   SELECT * FROM table ORDER BY column
//   SELECT * FROM table WHERE column = integer ORDER BY column
// Keywords are matched without regard to case; names may be bracketed ([name]); a final ";" is
// allowed. Anything else is not a query this reader answers.
#pragma once

#include <cstdint>
#include <string>

namespace veld::source {

struct QueryShape {
  std::string table;
  bool hasFilter = false;
  std::string filterColumn;
  int32_t filterValue = 0;
  std::string orderColumn;
};

// Parses `sql`; false when it is not one of the two shapes.
bool ParseQuery(const std::string& sql, QueryShape* query);

}  // namespace veld::source
