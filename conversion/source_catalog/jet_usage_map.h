// Usage maps: the rows that list which pages belong to a table (or an index, or a long-value
// column), decoded into page numbers.
//
// A map is a row on a data page, found by its page*256+row pointer.
//   inline map (byte 0 = 0x00): u32 first page at 1, bitmap from 5 to the row end;
//     bit k (byte k/8, bit k%8) = page first+k.
//   reference map (byte 0 = 0x01): u32 page numbers of bitmap pages from 1 to the row end (0 = none);
//     entry j covers (page size - 4) * 8 pages from j times that; a bitmap page (type 0x05) holds
//     its bitmap from byte 4.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/source_catalog/jet_pages.h"

namespace veld::source::jet {

// The pages the map at `pointer` lists, ascending, each below the file's page count. Throws naming
// the page when the map row or a bitmap page is damaged or the map lists a page beyond the file.
std::vector<uint32_t> UsageMapPages(const PageFile& file, uint32_t pointer);

}  // namespace veld::source::jet
