// Row and value encoding for the catalog generator.
#include "tools/veld-mkcatalog/jet_rows_writer.h"

#include <cstring>
#include <stdexcept>

#include "tools/veld-mkcatalog/jet_pages.h"

namespace veld::mkcatalog {
namespace {

// Memo values up to 64 bytes are stored inside the row after the 12-byte reference.
constexpr size_t kInlineMemoLimit = 64;
// Values up to 4000 bytes take one long-value row; longer ones are split into 4000-byte chunks,
// each stored with a 4-byte pointer to the next.
constexpr size_t kLongValueChunk = 4000;

// Bytes a column takes in the fixed area; Yes/No takes none because its value lives in the null
// mask, and variable types take none.
size_t FixedSize(ColumnType type) {
  switch (type) {
    case ColumnType::kLong: return 4;
    case ColumnType::kInteger: return 2;
    case ColumnType::kDateTime: return 8;
    default: return 0;
  }
}

bool IsVariable(ColumnType type) {
  return type == ColumnType::kText || type == ColumnType::kMemo || type == ColumnType::kBinary ||
         type == ColumnType::kOle;
}

std::string Where(const TableSchema& table, size_t column) {
  return "table " + table.name + ", column " + table.columns[column].name;
}

// Requires the int64 alternative, so a double throws even when it is a whole number; the range is
// inclusive at both ends.
int64_t IntegerCell(const TableSchema& table, size_t column, const Cell& cell, int64_t lo, int64_t hi) {
  const int64_t* v = std::get_if<int64_t>(&cell);
  if (v == nullptr) throw std::runtime_error(Where(table, column) + ": an integer is expected");
  if (*v < lo || *v > hi) throw std::runtime_error(Where(table, column) + ": " + std::to_string(*v) + " is out of range");
  return *v;
}

// Text length is checked in characters before encoding and only for Text columns. A leading U+FEFF
// is rejected because its UCS-2LE bytes FF FE equal the compressed-text marker. Raw byte cells are
// copied without any length check; NULL or double cells throw.
std::vector<uint8_t> BytesOf(const TableSchema& table, size_t column, const Cell& cell) {
  const ColumnDef& def = table.columns[column];
  if (const auto* text = std::get_if<std::u16string>(&cell)) {
    if (def.type == ColumnType::kText && text->size() > size_t(def.textChars))
      throw std::runtime_error(Where(table, column) + ": text longer than " + std::to_string(def.textChars));
    if (!text->empty() && (*text)[0] == 0xFEFF)
      throw std::runtime_error(Where(table, column) + ": text may not start with U+FEFF");
    return EncodeText(*text);
  }
  if (const auto* bytes = std::get_if<std::string>(&cell)) return std::vector<uint8_t>(bytes->begin(), bytes->end());
  throw std::runtime_error(Where(table, column) + ": text is expected");
}

// The reference and inline bytes of a memo value, its long-value rows stored through `store`.
std::vector<uint8_t> MemoValue(size_t column, const std::vector<uint8_t>& bytes, const LongValueStore& store) {
  // The 12-byte reference starts zeroed; its third u32 stays 0 in all three forms.
  std::vector<uint8_t> out(12, 0);
  const uint32_t length = uint32_t(bytes.size());
  // Example: 50 bytes give a length word of 0x80000032 followed by the 50 bytes, 62 bytes in all.
  if (bytes.size() <= kInlineMemoLimit) {
    PutU32(&out[0], length | 0x80000000u);
    out.insert(out.end(), bytes.begin(), bytes.end());
  } else if (bytes.size() <= kLongValueChunk) {
    PutU32(&out[0], length | 0x40000000u);
    PutU32(&out[4], store(column, bytes));
  } else {
    // Chunks are stored last first so that each knows the pointer of its successor.
    uint32_t next = 0;
    // Example: 9000 bytes make 3 chunks. Chunk 2 (bytes 8000..8999) is stored first with next 0,
    // then chunk 1 with chunk 2's pointer, then chunk 0, whose pointer goes into the reference.
    const size_t chunks = (bytes.size() + kLongValueChunk - 1) / kLongValueChunk;
    for (size_t c = chunks; c-- > 0;) {
      std::vector<uint8_t> row(4);
      PutU32(row.data(), next);
      const size_t begin = c * kLongValueChunk, end = std::min(bytes.size(), begin + kLongValueChunk);
      row.insert(row.end(), bytes.begin() + long(begin), bytes.begin() + long(end));
      next = store(column, row);
    }
    PutU32(&out[0], length);
    PutU32(&out[4], next);
  }
  return out;
}

}  // namespace

// Fixed columns take consecutive offsets in column order, while Yes/No columns get offset 0 and
// advance nothing. Variable columns get slots 0, 1, ... in column order. Example
// administrativeInfo: version at 0, vacuumNeeded at 0 with size 0, lastVacuumDate at 4.
std::vector<ColumnLayout> LayoutColumns(const TableSchema& table) {
  std::vector<ColumnLayout> layout;
  uint16_t fixedOffset = 0, slot = 0;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnDef& c = table.columns[i];
    ColumnLayout l;
    l.number = uint16_t(i);
    l.fixed = !IsVariable(c.type);
    if (l.fixed) {
      l.fixedOffset = c.type == ColumnType::kYesNo ? 0 : fixedOffset;
      fixedOffset = uint16_t(fixedOffset + FixedSize(c.type));
    } else {
      l.slot = slot++;
    }
    switch (c.type) {
      case ColumnType::kYesNo: l.length = 1; break;
      // The descriptor length for Text is in bytes, two per declared character, so 255 characters
      // give 510.
      case ColumnType::kText: l.length = uint16_t(2 * c.textChars); break;
      case ColumnType::kBinary: l.length = 510; break;
      case ColumnType::kMemo:
      case ColumnType::kOle: l.length = 0; break;
      default: l.length = uint16_t(FixedSize(c.type));
    }
    layout.push_back(l);
  }
  return layout;
}

size_t VariableColumnCount(const TableSchema& table) {
  size_t n = 0;
  for (const ColumnDef& c : table.columns) n += IsVariable(c.type);
  return n;
}

std::vector<uint8_t> EncodeText(const std::u16string& text) {
  // Compression is used only for 3 to 1024 characters, all in U+0001..U+00FF. For example "abc"
  // becomes FF FE 61 62 63, five bytes against six. Two characters would cost four bytes either
  // way, and an empty string encodes as no bytes.
  bool narrow = text.size() >= 3 && text.size() <= 1024;
  for (char16_t c : text) narrow = narrow && c >= 1 && c <= 0xFF;
  std::vector<uint8_t> out;
  if (narrow) {
    out.reserve(text.size() + 2);
    out.push_back(0xFF);
    out.push_back(0xFE);
    for (char16_t c : text) out.push_back(uint8_t(c));
    return out;
  }
  out.reserve(2 * text.size());
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

// Reads row[i] for every schema column without a size check, so the row must hold one cell per
// column. The fixed area starts zeroed, which leaves NULL fixed columns as zeros.
std::vector<uint8_t> EncodeRow(const TableSchema& table, const std::vector<ColumnLayout>& layout, const Row& row,
                               const LongValueStore& store) {
  const size_t columns = table.columns.size();
  size_t fixedSize = 0;
  for (const ColumnDef& c : table.columns) fixedSize += FixedSize(c.type);
  std::vector<uint8_t> out(2 + fixedSize, 0);
  PutU16(out.data(), uint32_t(columns));
  std::vector<uint8_t> mask((columns + 7) / 8, 0);
  const size_t slots = VariableColumnCount(table);
  std::vector<uint16_t> slotStart(slots, 0);
  std::vector<std::vector<uint8_t>> slotBytes(slots);
  for (size_t i = 0; i < columns; ++i) {
    const Cell& cell = row[i];
    const ColumnType type = table.columns[i].type;
    const bool present = !std::holds_alternative<std::monostate>(cell);
    uint8_t* at = out.data() + 2 + layout[i].fixedOffset;
    // A Yes/No bit is set only for a present non-zero value; NULL and 0 both leave it clear, and
    // any int64 is accepted.
    if (type == ColumnType::kYesNo) {
      if (present && IntegerCell(table, i, cell, INT64_MIN, INT64_MAX) != 0) mask[i / 8] |= uint8_t(1u << (i % 8));
      continue;
    }
    if (!present) continue;
    mask[i / 8] |= uint8_t(1u << (i % 8));
    switch (type) {
      // Long and Integer values are range-checked, then written as two's complement little-endian
      // in 4 or 2 bytes.
      case ColumnType::kLong: PutU32(at, uint32_t(IntegerCell(table, i, cell, INT32_MIN, INT32_MAX))); break;
      case ColumnType::kInteger: PutU16(at, uint32_t(IntegerCell(table, i, cell, INT16_MIN, INT16_MAX))); break;
      case ColumnType::kDateTime: {
        const double* d = std::get_if<double>(&cell);
        if (d == nullptr) throw std::runtime_error(Where(table, i) + ": a date is expected");
        // The date is the double's 8 bytes copied in host byte order.
        std::memcpy(at, d, 8);
        break;
      }
      case ColumnType::kMemo:
      // MemoValue may call store, so long-value rows are written before the row that points to
      // them.
      case ColumnType::kOle: slotBytes[layout[i].slot] = MemoValue(i, BytesOf(table, i, cell), store); break;
      default: slotBytes[layout[i].slot] = BytesOf(table, i, cell); break;
    }
  }
  // Values are appended in slot order; a NULL value is empty, so its start equals the next slot's
  // start. Starts are u16 offsets from the row's first byte.
  for (size_t s = 0; s < slots; ++s) {
    slotStart[s] = uint16_t(out.size());
    out.insert(out.end(), slotBytes[s].begin(), slotBytes[s].end());
  }
  // Tables without variable columns get no trailer. Example with 2 slots starting at 30 and 42 and
  // data ending at 50: the trailer reads 50, 42, 30, 2 as u16 values.
  if (slots > 0) {
    const size_t end = out.size();
    out.resize(end + 2 * (slots + 2));
    uint8_t* p = out.data() + end;
    PutU16(p, uint32_t(end));
    for (size_t s = slots; s-- > 0;) PutU16(p += 2, slotStart[s]);
    PutU16(p + 2, uint32_t(slots));
  }
  // The null mask ends the row, one bit per column rounded up to whole bytes.
  out.insert(out.end(), mask.begin(), mask.end());
  return out;
}

}  // namespace veld::mkcatalog
