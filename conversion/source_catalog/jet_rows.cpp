// Row splitting for both versions and value extraction: numbers and dates from their raw bytes, text
// decoded from Jet's storage to the ANSI code page, memo and OLE values through LongValueReader.
// Every offset taken from a row is checked against the row before it is used.
#include "conversion/source_catalog/jet_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "conversion/source_catalog/jet_long_value.h"
#include "conversion/source_catalog/jet_row_layout.h"
#include "conversion/source_catalog/jet_text.h"
#include "conversion/source_catalog/jet_usage_map.h"

namespace veld::source::jet {
namespace {

constexpr size_t kPageOwnerAt = 4;
// A moved row's pointer may lead to another pointer; more hops than this are damage.
constexpr int kMaxOverflowHops = 8;
constexpr size_t kMaxRowsPerPage = 256;

template <typename T>
T Raw(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Bytes a fixed column of this type takes in the fixed area (Yes/No: none, it lives in the mask).
size_t FixedSize(const ColumnDefinition& c) {
  switch (c.type) {
    case kBool:
      return 0;
    case kByte:
      return 1;
    case kInteger:
      return 2;
    case kLong:
    case kFloat:
      return 4;
    case kMoney:
    case kDouble:
    case kDateTime:
      return 8;
    case kGuid:
      return 16;
    case kNumeric:
      return 17;
    default:
      return c.length;
  }
}

std::string GuidText(const uint8_t* p) {
  char text[40];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                p[3], p[2], p[1], p[0], p[5], p[4], p[7], p[6], p[8], p[9], p[10], p[11], p[12], p[13], p[14],
                p[15]);
  return text;
}

// Decimal: u8 sign (0x80 negative), then a 128-bit magnitude as four u32 LE, most significant first.
std::string NumericText(const uint8_t* p, int scale) {
  unsigned __int128 v = 0;
  for (int g = 0; g < 4; ++g) v = v << 32 | U32(p + 1 + 4 * g);
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + int(v % 10)));
    v /= 10;
  } while (v != 0);
  if (scale > 0) {
    if (digits.size() <= size_t(scale)) digits.insert(0, size_t(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - size_t(scale), ".");
  }
  return (p[0] & 0x80 ? "-" : "") + digits;
}

// Where each column's value lies in one row.
struct Field {
  bool present = false;
  size_t start = 0, size = 0;
};

class RowReader {
 public:
  RowReader(const PageFile& file, const TableDefinition& def, int ansiCodePage)
      : file_(file),
        def_(def),
        ansi_(ansiCodePage),
        jet3_(file.header().version == 3),
        jet3CodePage_(file.header().codePage != 0 ? file.header().codePage : 1252),
        longValues_(file),
        fields_(def.columns.size()) {}

  void Append(const uint8_t* row, size_t n, uint32_t page, TableData* table) {
    // Every value of a sound row costs at least a bit of its null mask: more values than bits in the
    // file means rows shared or made up, which would otherwise cost memory the file cannot justify.
    cells_ += fields_.size();
    if (cells_ > 8 * file_.fileSize()) file_.Fail(page, "more values than the file can hold");
    Split(row, n, page);
    for (size_t i = 0; i < fields_.size(); ++i)
      AppendValue(def_.columns[i], fields_[i], row, page, &table->columns[i]);
    ++table->rowCount;
  }

 private:
  [[noreturn]] void Damaged(uint32_t page, const std::string& what) const {
    file_.Fail(page, "damaged row: " + what);
  }

  // Fills fields_ from a row of n bytes.
  void Split(const uint8_t* row, size_t n, uint32_t page) {
    const size_t width = file_.layout().rowNumberBytes;
    if (n < width) Damaged(page, "shorter than its column count");
    const size_t columns = width == 1 ? row[0] : U16(row);
    const size_t maskBytes = (columns + 7) / 8;
    if (n < width + maskBytes) Damaged(page, "shorter than its null mask");
    const size_t maskAt = n - maskBytes;
    size_t dataEnd = maskAt;
    size_t varCount = 0;
    if (def_.varColumns > 0) {
      if (maskAt < 2 * width) Damaged(page, "no room for variable-column offsets");
      varCount = width == 1 ? row[maskAt - 1] : U16(row + maskAt - 2);
      dataEnd = VariableOffsets(file_.layout(), row, n, maskAt, varCount, &offsets_);
      if (dataEnd == 0)
        Damaged(page, "variable-column count " + std::to_string(varCount) + " does not fit the row");
      for (size_t k = 0; k < varCount; ++k)
        if (offsets_[k] < width || offsets_[k] > offsets_[k + 1] || offsets_[k + 1] > dataEnd)
          Damaged(page, "variable-column offsets out of order");
    }
    for (size_t i = 0; i < fields_.size(); ++i) {
      const ColumnDefinition& c = def_.columns[i];
      Field& f = fields_[i];
      f.present = c.number < columns && (row[maskAt + c.number / 8] >> (c.number % 8) & 1) != 0;
      f.start = f.size = 0;
      if (!f.present || c.type == kBool) continue;
      if (c.fixed) {
        f.start = width + c.fixedOffset;
        f.size = FixedSize(c);
        if (f.start + f.size > dataEnd) Damaged(page, "column \"" + c.name + "\" lies outside the row");
      } else if (c.varSlot < varCount) {
        f.start = offsets_[c.varSlot];
        f.size = offsets_[c.varSlot + 1] - f.start;
      } else {
        f.present = false;
      }
    }
  }

  void AppendValue(const ColumnDefinition& c, const Field& f, const uint8_t* row, uint32_t page,
                   ColumnData* column) {
    const uint8_t* v = row + f.start;
    switch (column->kind) {
      case ValueKind::kInt32:
        column->i32.push_back(f.present && f.size >= 4 ? Raw<int32_t>(v) : 0);
        return;
      case ValueKind::kInt16: {
        int16_t value = 0;
        if (c.type == kBool)
          value = f.present ? -1 : 0;
        else if (f.present && c.type == kByte && f.size >= 1)
          value = v[0];
        else if (f.present && f.size >= 2)
          value = Raw<int16_t>(v);
        column->i16.push_back(value);
        return;
      }
      case ValueKind::kDouble: {
        double value = 0.0;
        if (f.present && c.type == kFloat && f.size >= 4)
          value = Raw<float>(v);
        else if (f.present && c.type == kMoney && f.size >= 8)
          value = double(Raw<int64_t>(v)) / 10000.0;
        else if (f.present && f.size >= 8)
          value = Raw<double>(v);
        column->f64.push_back(value);
        return;
      }
      case ValueKind::kText:
        break;
    }
    text_.clear();
    if (f.present && f.size > 0) Text(c, v, f.size, page);
    column->text += text_;
    if (column->text.size() > UINT32_MAX) file_.Fail(page, "too much text in column \"" + c.name + "\"");
    column->textEnd.push_back(uint32_t(column->text.size()));
  }

  // Sets text_ to the value's text.
  void Text(const ColumnDefinition& c, const uint8_t* v, size_t n, uint32_t page) {
    switch (c.type) {
      case kText:
        Decode(v, n, page);
        return;
      case kMemo:
        longValues_.Read(v, n, page, &bytes_);
        Decode(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size(), page);
        return;
      case kOle:
        longValues_.Read(v, n, page, &text_);
        return;
      case kGuid:
        if (n >= 16) text_ = GuidText(v);
        return;
      case kNumeric:
        if (n >= 17) text_ = NumericText(v, c.scale);
        return;
      default:
        text_.assign(reinterpret_cast<const char*>(v), n);
        return;
    }
  }

  void Decode(const uint8_t* bytes, size_t n, uint32_t page) {
    const bool ok = jet3_ ? Jet3ToAnsi(bytes, n, jet3CodePage_, ansi_, &text_)
                          : WideToAnsi(DecodeJet4Text(bytes, n), ansi_, &text_);
    if (!ok) file_.Fail(page, "text cannot be converted to code page " + std::to_string(ansi_));
  }

  const PageFile& file_;
  const TableDefinition& def_;
  int ansi_;
  bool jet3_;
  int jet3CodePage_;
  LongValueReader longValues_;
  std::vector<Field> fields_;
  std::vector<size_t> offsets_;
  uint64_t cells_ = 0;
  std::string text_, bytes_;
};

}  // namespace

ValueKind KindOf(uint8_t columnType) {
  switch (columnType) {
    case kLong:
      return ValueKind::kInt32;
    case kBool:
    case kByte:
    case kInteger:
      return ValueKind::kInt16;
    case kDateTime:
    case kDouble:
    case kFloat:
    case kMoney:
      return ValueKind::kDouble;
    default:
      return ValueKind::kText;
  }
}

void LoadRows(const PageFile& file, const TableDefinition& def, int ansiCodePage, TableData* table) {
  const std::vector<uint32_t> pages = UsageMapPages(file, def.ownedMap);
  // Reserved ahead from the definition's row count, within what the pages and the file can hold.
  const size_t reserve =
      std::min<uint64_t>({def.rowCount, pages.size() * kMaxRowsPerPage,
                          8 * file.fileSize() / std::max<size_t>(1, table->columns.size())});
  for (ColumnData& column : table->columns) {
    switch (column.kind) {
      case ValueKind::kInt32:
        column.i32.reserve(reserve);
        break;
      case ValueKind::kInt16:
        column.i16.reserve(reserve);
        break;
      case ValueKind::kDouble:
        column.f64.reserve(reserve);
        break;
      case ValueKind::kText:
        column.textEnd.reserve(reserve);
        break;
    }
  }
  RowReader reader(file, def, ansiCodePage);
  std::vector<uint8_t> page, moved;
  for (const uint32_t number : pages) {
    file.Read(number, &page);
    // Maps may list pages that were given to other objects since; those are not this table's rows.
    if (page[0] != kDataPage || U32(&page[kPageOwnerAt]) != def.page) continue;
    const size_t rows = file.RowCount(page, number);
    for (size_t r = 0; r < rows; ++r) {
      RowSlot slot = file.Row(page, number, r);
      if (slot.deleted) continue;
      const std::vector<uint8_t>* holder = &page;
      uint32_t at = number;
      for (int hop = 0; slot.overflow; ++hop) {
        if (hop == kMaxOverflowHops || slot.end - slot.start < 4)
          file.Fail(at, "moved row " + std::to_string(r) + " leads nowhere");
        const uint32_t pointer = U32(holder->data() + slot.start);
        at = pointer >> 8;
        file.ReadDataPage(at, &moved);
        holder = &moved;
        slot = file.Row(moved, at, pointer & 0xFF, true);
      }
      reader.Append(holder->data() + slot.start, slot.end - slot.start, at, table);
    }
  }
}

}  // namespace veld::source::jet
