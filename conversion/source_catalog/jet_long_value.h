// Long values (Memo and OLE columns): the 12-byte reference stored in the row and the long-value
// rows it leads to.
//
//   reference: u32 length (low 30 bits) | kind (top bits), u32 page*256+row of the first row, u32 0
//   kind 0x80: the value follows the reference inside the row (its length is the rest of the field)
//   kind 0x40: the value is the whole of one long-value row (at most `length` bytes of it)
//   kind 0x00: a chain of rows, each a u32 page*256+row of the next (0 in the last) + a chunk
// Long-value rows live on data pages marked "LVAL" instead of an owner.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "conversion/source_catalog/jet_pages.h"

namespace veld::source::jet {

class LongValueReader {
 public:
  explicit LongValueReader(const PageFile& file) : file_(file) {}

  // The value of the field ref[0, n) of a row on page `page`. Throws naming the page and cause when
  // the reference or a long-value row is damaged, a chain loops, or the long values read through
  // this reader add up to more than the file holds (each stored byte belongs to one value).
  void Read(const uint8_t* ref, size_t n, uint32_t page, std::string* out);

 private:
  // The bytes of long-value row `pointer`, valid until the next call.
  const uint8_t* Row(uint32_t pointer, size_t* n);

  const PageFile& file_;
  std::vector<uint8_t> page_;
  uint32_t loaded_ = 0;  // page held in page_ (0: none; page 0 is never a long-value page)
  uint64_t total_ = 0;   // bytes read from long-value rows so far
  std::unordered_set<uint32_t> chain_;
};

}  // namespace veld::source::jet
