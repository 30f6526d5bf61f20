// The trailer of a row with variable columns: the offsets of the variable values, found below the
// variable-column count that precedes the null mask (jet_format.h shows both versions' layouts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/source_catalog/jet_format.h"

namespace veld::source::jet {

// Sets offsets[k] (k < varCount) to where variable value k starts in a row of n bytes whose null mask
// starts at maskAt, and offsets[varCount] to the end of the variable data. Returns where the trailer
// starts (the end of the data area), or 0 when the trailer does not fit the row. The offsets are not
// checked against each other.
size_t VariableOffsets(const Layout& layout, const uint8_t* row, size_t n, size_t maskAt, size_t varCount,
                       std::vector<size_t>* offsets);

}  // namespace veld::source::jet
