// Index pages of a single-column Long index, written as a complete B-tree so that readers which use
// indexes find every row.
//
// Page:  0 u8 0x04 leaf / 0x03 node | 1 u8 0x01 | 2 u16 free space | 4 u32 owning TDEF page | 8 u32 0 |
//        12 u32 previous page | 16 u32 next page | 20 u32 tail (nodes: last child) | 24 u16 prefix 0 |
//        27 453-byte bitmap (bit e set for each entry ending at 480+e) | 480 entries.
// Leaf entry: u8 0x7F (0x00 for NULL, then no key) | u32 big-endian key XOR 0x80000000 |
//        3-byte big-endian data page | u8 row. Node entry: the last leaf entry of a child subtree, then
//        the child's page as a big-endian u32; the last child is only in the tail field.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/veld-mkcatalog/jet_pages.h"

namespace veld::mkcatalog {

struct IndexEntry {
  std::optional<int32_t> key;  // nullopt: NULL
  uint32_t row = 0;            // page * 256 + row number
};

struct WrittenIndex {
  uint32_t root = 0;
  std::vector<uint32_t> pages;
  uint32_t entries = 0;
  uint32_t distinctKeys = 0;
};

// Sorts the entries and writes leaf and node pages owned by table definition page `owner`.
WrittenIndex WriteIndex(PageFile* file, uint32_t owner, std::vector<IndexEntry> entries);

}  // namespace veld::mkcatalog
