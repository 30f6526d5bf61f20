// Encoding of rows for Jet 4 data pages: column layout (fixed offsets, variable-column slots), the
// row format with its trailer and null mask, text in UCS-2 or the compressed form, and memo values
// inline or in long-value rows.
//
// Row:  u16 column count | fixed area (every fixed non-Yes/No column at its offset, zeros when
//       NULL) | variable values in slot order | u16 end of data | u16 slot offsets, last slot first |
//       u16 slot count | null mask (bit n = column n present; Yes/No columns: the value).
// Memo: 12-byte reference (u32 length | 0x80000000 inline, | 0x40000000 one long-value row, or
//       plain length for a chain; u32 page*256+row of the first long-value row; u32 0), then the
//       inline bytes. Chained rows start with the u32 pointer of the next row (0 in the last).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/veld-mkcatalog/catalog_schema.h"

namespace veld::mkcatalog {

struct ColumnLayout {
  uint16_t number = 0;
  bool fixed = true;
  uint16_t fixedOffset = 0;  // fixed columns
  uint16_t slot = 0;         // variable columns
  uint16_t length = 0;       // the descriptor's length field
};

std::vector<ColumnLayout> LayoutColumns(const TableSchema& table);
size_t VariableColumnCount(const TableSchema& table);

// Jet 4 text bytes: compressed (FF FE, one byte per character) when that is shorter and every
// character is in U+0001..U+00FF, else UCS-2LE.
std::vector<uint8_t> EncodeText(const std::u16string& text);

// Stores one long-value row for memo column `column` and returns its pointer.
using LongValueStore = std::function<uint32_t(size_t column, const std::vector<uint8_t>& row)>;

// Encodes one row; throws std::runtime_error for a value that does not fit its column.
std::vector<uint8_t> EncodeRow(const TableSchema& table, const std::vector<ColumnLayout>& layout, const Row& row,
                               const LongValueStore& store);

}  // namespace veld::mkcatalog
