// Building table definition pages for the catalog generator.
#include "tools/veld-mkcatalog/jet_tdef.h"

#include <stdexcept>

#include "tools/veld-mkcatalog/jet_pages.h"
#include "tools/veld-mkcatalog/jet_rows_writer.h"

namespace veld::mkcatalog {
namespace {

// Written at offset 12 of the page, in every column descriptor and at the start of every logical
// index definition.
constexpr uint32_t kMagic = 1625;
constexpr uint32_t kIndexMagic = 1923;
// A physical index has ten column slots; only the first is used here.
constexpr size_t kIndexSlots = 10;

// Maps each column type to its Jet type byte; every enumerator has a case, so the trailing 0 is
// not reached for valid values.
uint8_t TypeCode(ColumnType type) {
  switch (type) {
    case ColumnType::kYesNo: return 0x01;
    case ColumnType::kInteger: return 0x03;
    case ColumnType::kLong: return 0x04;
    case ColumnType::kDateTime: return 0x08;
    case ColumnType::kBinary: return 0x09;
    case ColumnType::kText: return 0x0A;
    case ColumnType::kOle: return 0x0B;
    case ColumnType::kMemo: return 0x0C;
  }
  return 0;
}

// Appends little-endian values to a growing byte vector. Name writes a byte length of two per
// character, then each char widened as an unsigned byte to UCS-2, so "title" gives 0A 00 then 10
// bytes.
class Stream {
 public:
  void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  void Name(const std::string& name) {
    U16(uint32_t(2 * name.size()));
    for (char c : name) U16(uint8_t(c));
  }
  std::vector<uint8_t> bytes;
};

}  // namespace

// info.indexes needs one entry per schema index, and info.longValueMaps one pair per Memo/OLE
// column in column order. A short longValueMaps throws std::out_of_range through at().
std::vector<uint8_t> TableDefinitionPage(const TableSchema& table, const TableLayoutInfo& info) {
  const std::vector<ColumnLayout> layout = LayoutColumns(table);
  const size_t columns = table.columns.size(), indexes = table.indexes.size();
  Stream s;
  s.U8(0x02);
  s.U8(0x01);
  // Free space and stream length are placeholders patched once the whole stream is known.
  s.U16(0);  // free space, set below
  s.U32(0);  // no continuation page
  s.U32(0);  // stream length, set below
  s.U32(kMagic);
  s.U32(info.rows);
  s.U32(0);
  s.U8(0x01);
  s.Zeros(15);
  s.U8(table.system ? 0x53 : 0x4E);
  s.U16(uint32_t(columns));
  s.U16(uint32_t(VariableColumnCount(table)));
  s.U16(uint32_t(columns));
  s.U32(uint32_t(indexes));
  s.U32(uint32_t(indexes));
  s.U32(info.ownedMap);
  s.U32(info.freeMap);
  // Iterates info.indexes, so its size must equal the index counts written just above.
  for (const auto& index : info.indexes) {
    s.U32(index.entries);
    s.U32(index.distinctKeys);
    s.U32(0);
  }
  for (size_t i = 0; i < columns; ++i) {
    const ColumnType type = table.columns[i].type;
    const bool text = type == ColumnType::kText || type == ColumnType::kMemo;
    s.U8(TypeCode(type));
    s.U32(kMagic);
    s.U16(layout[i].number);
    s.U16(layout[i].fixed ? 0 : layout[i].slot);
    s.U16(layout[i].number);
    // Text and Memo descriptors carry 0x0409 in this field; all other types carry 0.
    s.U16(text ? 0x0409 : 0);
    s.U16(0);
    s.U8(layout[i].fixed ? 0x03 : 0x02);
    s.U8(text ? 0x01 : 0x00);
    s.U32(0);
    s.U16(layout[i].fixed ? layout[i].fixedOffset : 0);
    s.U16(layout[i].length);
  }
  for (const ColumnDef& c : table.columns) s.Name(c.name);
  for (size_t k = 0; k < indexes; ++k) {
    s.U32(kIndexMagic);
    s.U16(uint32_t(table.indexes[k].column));
    s.U8(0x01);
    // The nine unused column slots are marked 0xFFFF with a zero byte.
    for (size_t slot = 1; slot < kIndexSlots; ++slot) {
      s.U16(0xFFFF);
      s.U8(0);
    }
    s.U32(info.indexes[k].map);
    s.U32(info.indexes[k].root);
    s.U32(0);
    s.U8(0x80);
    s.Zeros(5);
  }
  // Logical index k refers to physical index k, one to one.
  for (size_t k = 0; k < indexes; ++k) {
    s.U32(kMagic);
    s.U32(uint32_t(k));
    s.U32(uint32_t(k));
    s.U8(0);
    s.U32(0xFFFFFFFFu);
    s.U32(0);
    s.U8(0);
    s.U8(0);
    s.U8(0);
    s.U32(0);
  }
  for (const IndexDef& index : table.indexes) s.Name(index.name);
  // Memo/OLE maps are consumed in column order, matching the order of longValueMaps.
  size_t longValue = 0;
  for (size_t i = 0; i < columns; ++i) {
    const ColumnType type = table.columns[i].type;
    if (type != ColumnType::kMemo && type != ColumnType::kOle) continue;
    s.U16(uint32_t(i));
    s.U32(info.longValueMaps.at(longValue).first);
    s.U32(info.longValueMaps.at(longValue).second);
    ++longValue;
  }
  s.U16(0xFFFF);
  // The stream plus 8 bytes must fit a page; for a 600-byte stream the length field is 600 and the
  // free space is 4096 - 600 - 8 = 3488.
  if (s.bytes.size() + 8 > kPageSize)
    throw std::runtime_error("definition of table " + table.name + " does not fit one page");
  PutU32(&s.bytes[8], uint32_t(s.bytes.size()));
  PutU16(&s.bytes[2], uint32_t(kPageSize - s.bytes.size() - 8));
  s.bytes.resize(kPageSize, 0);
  return s.bytes;
}

}  // namespace veld::mkcatalog
