// Reading the variable-offset trailer of Jet 4 rows (u16 offsets) and Jet 3 rows (u8 offsets made
// whole by the jump table).
#include "conversion/source_catalog/jet_row_layout.h"

namespace veld::source::jet {
namespace {

// Jet 4: V is the u16 just below the mask; offset k is the u16 at maskAt - 4 - 2k, offset V (the end
// of the data) the lowest.
size_t Jet4Offsets(const uint8_t* row, size_t maskAt, size_t varCount, std::vector<size_t>* offsets) {
  if (maskAt < 2 + 2 * (varCount + 2)) return 0;
  offsets->resize(varCount + 1);
  for (size_t k = 0; k <= varCount; ++k) (*offsets)[k] = U16(row + maskAt - 4 - 2 * k);
  return maskAt - 4 - 2 * varCount;
}

// Jet 3: V is the byte just below the mask, below it (n-1)/256 jump-table bytes (the last a dummy
// when the variable data ends below 256), below those the u8 offsets 0..V downward. Jump entry j
// holds the index of the first offset to which (j+1)*256 is added.
size_t Jet3Offsets(const uint8_t* row, size_t n, size_t maskAt, size_t varCount,
                   std::vector<size_t>* offsets) {
  size_t jumps = (n - 1) / 256;
  if (maskAt < 2 + jumps + varCount + 1) return 0;
  const size_t offsetsAt = maskAt - 2 - jumps;  // offset 0; offset k at offsetsAt - k
  if ((offsetsAt - varCount) / 256 < jumps) --jumps;
  offsets->resize(varCount + 1);
  size_t used = 0;
  for (size_t k = 0; k <= varCount; ++k) {
    while (used < jumps && row[maskAt - 2 - used] == k) ++used;
    (*offsets)[k] = row[offsetsAt - k] + 256 * used;
  }
  return offsetsAt - varCount;
}

}  // namespace

size_t VariableOffsets(const Layout& layout, const uint8_t* row, size_t n, size_t maskAt, size_t varCount,
                       std::vector<size_t>* offsets) {
  if (maskAt > n) return 0;
  return layout.rowNumberBytes == 1 ? Jet3Offsets(row, n, maskAt, varCount, offsets)
                                    : Jet4Offsets(row, maskAt, varCount, offsets);
}

}  // namespace veld::source::jet
