// The table definition (TDEF) of a Jet 4 table: a logical byte stream starting with the page header.
//
//   0 u8 0x02 | 1 u8 0x01 | 2 u16 free space | 4 u32 next definition page | 8 u32 stream length |
//   12 u32 1625 | 16 u32 row count | 20 u32 0 | 24 u8 1 | 40 u8 0x4E user / 0x53 system |
//   41 u16 max columns | 43 u16 variable columns | 45 u16 columns | 47 u32 logical indexes |
//   51 u32 physical indexes | 55 u32 owned-pages map | 59 u32 free-space map | 63 then, in order:
//   per index 12 bytes (entries, distinct keys, 0); per column a 25-byte descriptor; per column its
//   name (u16 byte length + UCS-2); per index a 52-byte physical definition; per index a 28-byte
//   logical definition; per index its name; per memo/OLE column 10 bytes (u16 column, u32 owned
//   map, u32 free map); FF FF.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/veld-mkcatalog/catalog_schema.h"

namespace veld::mkcatalog {

struct TableLayoutInfo {
  uint32_t rows = 0;
  uint32_t ownedMap = 0;  // pointers (page * 256 + row) of usage-map rows
  uint32_t freeMap = 0;
  struct Index {
    uint32_t map = 0;
    uint32_t root = 0;
    uint32_t entries = 0;
    uint32_t distinctKeys = 0;
  };
  std::vector<Index> indexes;                                   // one per schema index
  std::vector<std::pair<uint32_t, uint32_t>> longValueMaps;     // per memo/OLE column: owned, free
};

// The complete definition of `table` as one page (throws std::runtime_error if it does not fit).
std::vector<uint8_t> TableDefinitionPage(const TableSchema& table, const TableLayoutInfo& info);

}  // namespace veld::mkcatalog
