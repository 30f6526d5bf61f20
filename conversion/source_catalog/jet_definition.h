// Table definitions: the definition page chain of a table read into its row count, owned-pages map,
// columns (sorted by column number) and indexes (name and first key column). Positions are in
// jet_format.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/source_catalog/jet_pages.h"

namespace veld::source::jet {

struct ColumnDefinition {
  std::string name;  // UTF-8
  uint8_t type = 0;
  uint16_t number = 0;   // null-mask bit
  uint16_t varSlot = 0;  // variable columns: slot in the row's offsets
  bool fixed = false;
  uint16_t fixedOffset = 0;
  uint16_t length = 0;
  uint8_t precision = 0, scale = 0;
};

struct IndexDefinition {
  std::string name;
  int firstColumn = -1;  // column number of the first key column; -1 when unknown
};

struct TableDefinition {
  uint32_t page = 0;
  uint32_t rowCount = 0;
  uint16_t varColumns = 0;
  uint32_t ownedMap = 0;
  std::vector<ColumnDefinition> columns;
  std::vector<IndexDefinition> indexes;
};

// Reads the definition that starts on page `page`. Throws naming the page and cause when it is not a
// definition or is damaged.
TableDefinition ReadDefinition(const PageFile& file, uint32_t page);

// A name or other text stored in the file decoded to UTF-8: Jet 4 UCS-2 (or compressed), Jet 3 bytes
// in the file's code page.
std::string NameText(const PageFile& file, const uint8_t* bytes, size_t n);

}  // namespace veld::source::jet
