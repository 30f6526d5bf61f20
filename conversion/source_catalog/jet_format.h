// Where things are in a Jet 3 and a Jet 4 file: the positions of the page, table-definition, column,
// index and row fields that the reader uses, one layout per version, and the column type codes.
//
// Page types (byte 0): 0x00 header, 0x01 data (table rows, usage-map rows, long values), 0x02 table
// definition, 0x03/0x04 index node/leaf, 0x05 usage-map bitmap. Byte 1 is 0x01.
//
// Data page                                  Jet 3   Jet 4
//   u32 owning definition page ("LVAL" = long-value page)   4       4
//   u16 number of rows n                                    8      12
//   n x u16 row start offsets (low 13 bits; 0x8000 deleted   10      14
//     or the overflow copy of a moved row, 0x4000 the row holds only the u32 page*256+row of its
//     data on another page). Row 0 ends at the page end, row i ends where row i-1 starts.
//
// Table definition: one byte stream, the whole first page followed by bytes 8.. of each page
// chained through the u32 at 4 (0 = last).
//   field                                    Jet 3   Jet 4
//   u32 row count                              12      16
//   u16 variable-column count                  23      43
//   u16 column count                           25      45
//   u32 logical index count                    27      47
//   u32 physical index count                   31      51
//   u32 owned-pages usage map (page*256+row)   35      55
//   u32 free-space usage map                   39      59
//   blocks start                               43      63
// Blocks: per physical index a row-count entry (8 / 12 bytes); per column a descriptor (18 / 25
// bytes); per column its name; per physical index a definition (39 / 52 bytes); per logical index a
// definition (20 / 28 bytes); per logical index its name. Names: Jet 3 u8 length + bytes in the
// file's code page; Jet 4 u16 byte length + UCS-2 (or the compressed form of jet_text.h).
//   column descriptor                        Jet 3   Jet 4
//   u8  type code                               0       0
//   u16 column number (null-mask bit)           1       5
//   u16 slot in the row's variable offsets      3       7
//   u8  precision, u8 scale (Decimal)           -     11,12
//   u8  flags (0x01 fixed length)              13      15
//   u16 offset in the fixed area               14      21
//   u16 length                                 16      23
//   physical index: 10 x (u16 column number or 0xFFFF, u8 order) at 0 (Jet 3) / 4 (Jet 4).
//   logical index                            Jet 3   Jet 4
//   u32 physical index number                   4       8
//   u8  kind (0 normal, 1 primary key, 2 foreign-key reference)   19      23
//
// Row (bytes [0, length) of a row slot)      Jet 3                    Jet 4
//   column count C                          u8 at 0                  u16 at 0
//   fixed area                              at 1 + fixed offset      at 2 + fixed offset
//   null mask (bit = column number,         last ceil(C/8) bytes     last ceil(C/8) bytes
//     1 = present; Yes/No: the value)
//   variable-column count V                 u8 before the mask       u16 before the mask
//   variable offsets 0..V-1, then the end   u8 each, downward from   u16 each, downward from
//     of the variable data (offset V)         below the jump table     below V
//   Jet 3 jump table: (length-1)/256 bytes just below V (the last may be a dummy), each the index
//     of the first variable offset whose true value is 256 higher than its stored byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veld::source::jet {

enum ColumnType : uint8_t {
  kBool = 0x01,
  kByte = 0x02,
  kInteger = 0x03,
  kLong = 0x04,
  kMoney = 0x05,
  kFloat = 0x06,
  kDouble = 0x07,
  kDateTime = 0x08,
  kBinary = 0x09,
  kText = 0x0A,
  kOle = 0x0B,
  kMemo = 0x0C,
  kGuid = 0x0F,
  kNumeric = 0x10,
};

constexpr uint8_t kDataPage = 0x01;
constexpr uint8_t kDefinitionPage = 0x02;
constexpr uint8_t kBitmapPage = 0x05;
constexpr uint32_t kCatalogPage = 2;

struct Layout {
  size_t pageSize;
  size_t rowCountAt;  // data page
  // Table definition.
  size_t tableRowsAt, varColumnsAt, columnsAt, logicalIndexesAt, physicalIndexesAt, ownedMapAt, blocksAt;
  size_t indexCountEntry, columnEntry, physicalIndexEntry, logicalIndexEntry;
  // Column descriptor.
  size_t columnNumberAt, varSlotAt, precisionAt, flagsAt, fixedOffsetAt, lengthAt;
  // Index definitions.
  size_t indexColumnsAt, logicalPhysicalAt, logicalKindAt;
  // Width of name lengths and of the row's column count, variable count and offsets.
  size_t nameLengthBytes, rowNumberBytes;
};

constexpr Layout kJet3 = {
    .pageSize = 2048,
    .rowCountAt = 8,
    .tableRowsAt = 12,
    .varColumnsAt = 23,
    .columnsAt = 25,
    .logicalIndexesAt = 27,
    .physicalIndexesAt = 31,
    .ownedMapAt = 35,
    .blocksAt = 43,
    .indexCountEntry = 8,
    .columnEntry = 18,
    .physicalIndexEntry = 39,
    .logicalIndexEntry = 20,
    .columnNumberAt = 1,
    .varSlotAt = 3,
    .precisionAt = 11,
    .flagsAt = 13,
    .fixedOffsetAt = 14,
    .lengthAt = 16,
    .indexColumnsAt = 0,
    .logicalPhysicalAt = 4,
    .logicalKindAt = 19,
    .nameLengthBytes = 1,
    .rowNumberBytes = 1,
};
constexpr Layout kJet4 = {
    .pageSize = 4096,
    .rowCountAt = 12,
    .tableRowsAt = 16,
    .varColumnsAt = 43,
    .columnsAt = 45,
    .logicalIndexesAt = 47,
    .physicalIndexesAt = 51,
    .ownedMapAt = 55,
    .blocksAt = 63,
    .indexCountEntry = 12,
    .columnEntry = 25,
    .physicalIndexEntry = 52,
    .logicalIndexEntry = 28,
    .columnNumberAt = 5,
    .varSlotAt = 7,
    .precisionAt = 11,
    .flagsAt = 15,
    .fixedOffsetAt = 21,
    .lengthAt = 23,
    .indexColumnsAt = 4,
    .logicalPhysicalAt = 8,
    .logicalKindAt = 23,
    .nameLengthBytes = 2,
    .rowNumberBytes = 2,
};

inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace veld::source::jet
