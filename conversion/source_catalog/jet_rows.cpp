// Row values out of libmdb: libmdb walks the table's data pages and splits each row into columns
// (leaving for every unbound column the start and length of its value in the page buffer); we read
// the bytes ourselves so that numbers and dates are exact and every offset is checked.
#include "conversion/source_catalog/jet_rows.h"

#include <cstring>
#include <unordered_set>

#include "conversion/source_catalog/jet_text.h"

namespace veld::source {
namespace {

// Long values (memo, OLE) start with a 12-byte reference: u32 length with the storage kind in the
// top bits (0x80 inline after the reference, 0x40 one long-value row, 0 a chain of rows each
// starting with the u32 page/row of the next), u32 page*256+row of the first row, u32 0.
constexpr size_t kLongValueReference = 12;
constexpr uint32_t kInline = 0x80000000u;
constexpr uint32_t kSingleRow = 0x40000000u;
constexpr uint32_t kLengthMask = 0x3FFFFFFFu;
constexpr size_t kMaxLongValue = 64u << 20;
constexpr uint8_t kDataPage = 0x01;

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

template <typename T>
T Raw(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

class RowReader {
 public:
  RowReader(const JetFile& file, MdbHandle* mdb, int ansiCodePage)
      : file_(file), mdb_(mdb), ansi_(ansiCodePage), jet3_(file.header().version == 3) {}

  bool Append(const MdbColumn& col, ColumnData* column, std::string* error) {
    const int start = col.cur_value_start;
    const int length = col.cur_value_len;
    if (col.col_type == MDB_BOOL) {
      // For Yes/No columns libmdb leaves the null flag in the length: 0 means the bit is set (Yes).
      column->i16.push_back(length == 0 ? -1 : 0);
      return true;
    }
    const size_t pageSize = file_.header().pageSize;
    if (length < 0 || start < 0 || size_t(start) + size_t(length) > pageSize) {
      *error = "damaged row: value of \"" + std::string(col.name) + "\" lies outside its page";
      return false;
    }
    const uint8_t* value = mdb_->pg_buf + start;
    const size_t n = size_t(length);
    switch (col.col_type) {
      case MDB_LONGINT: column->i32.push_back(n >= 4 ? Raw<int32_t>(value) : 0); return true;
      case MDB_INT: column->i16.push_back(n >= 2 ? Raw<int16_t>(value) : 0); return true;
      case MDB_BYTE: column->i16.push_back(n >= 1 ? value[0] : 0); return true;
      case MDB_DATETIME:
      case MDB_DOUBLE: column->f64.push_back(n >= 8 ? Raw<double>(value) : 0.0); return true;
      case MDB_FLOAT: column->f64.push_back(n >= 4 ? Raw<float>(value) : 0.0); return true;
      case MDB_MONEY: column->f64.push_back(n >= 8 ? double(Raw<int64_t>(value)) / 10000.0 : 0.0); return true;
      default: break;
    }
    std::string text;
    if (n > 0 && !ValueText(col, value, n, &text, error)) return false;
    column->text += text;
    if (column->text.size() > UINT32_MAX) {
      *error = "too much text in column \"" + std::string(col.name) + "\"";
      return false;
    }
    column->textEnd.push_back(uint32_t(column->text.size()));
    return true;
  }

 private:
  bool ValueText(const MdbColumn& col, const uint8_t* value, size_t n, std::string* out, std::string* error) {
    switch (col.col_type) {
      case MDB_TEXT: return Decode(value, n, out, error);
      case MDB_MEMO: {
        std::string bytes;
        return LongValue(value, n, &bytes, error) &&
               Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
      }
      case MDB_OLE: return LongValue(value, n, out, error);
      case MDB_REPID:
      case MDB_NUMERIC: {
        if (n < (col.col_type == MDB_REPID ? 16u : 17u)) return true;
        const int start = int(value - mdb_->pg_buf);
        char* s = col.col_type == MDB_REPID ? mdb_uuid_to_string(mdb_->pg_buf, start)
                                            : mdb_numeric_to_string(mdb_, start, col.col_scale, col.col_prec);
        if (s != nullptr) out->assign(s);
        g_free(s);
        return true;
      }
      default: out->assign(reinterpret_cast<const char*>(value), n); return true;
    }
  }

  bool Decode(const uint8_t* bytes, size_t n, std::string* out, std::string* error) {
    const bool ok = jet3_ ? jet::Jet3ToAnsi(bytes, n, file_.header().codePage ? file_.header().codePage : 1252,
                                            ansi_, out)
                          : jet::WideToAnsi(jet::DecodeJet4Text(bytes, n), ansi_, out);
    if (!ok) *error = "text cannot be converted to code page " + std::to_string(ansi_);
    return ok;
  }

  // The bytes of row `row` of long-value page `pageNumber`.
  bool LongValueRow(uint32_t pointer, const uint8_t** bytes, size_t* n, std::string* error) {
    const uint32_t pageNumber = pointer >> 8, row = pointer & 0xFF;
    const size_t pageSize = file_.header().pageSize;
    const size_t countAt = jet3_ ? 8 : 12;
    if (!file_.ReadPage(pageNumber, &page_) || page_[0] != kDataPage) {
      *error = "damaged memo: page " + std::to_string(pageNumber) + " is not a data page";
      return false;
    }
    const size_t rows = U16(&page_[countAt]);
    const size_t tableEnd = countAt + 2 + 2 * rows;
    if (row >= rows || tableEnd > pageSize) {
      *error = "damaged memo: no row " + std::to_string(row) + " on page " + std::to_string(pageNumber);
      return false;
    }
    const size_t start = U16(&page_[countAt + 2 + 2 * row]) & 0x1FFF;
    const size_t end = row == 0 ? pageSize : U16(&page_[countAt + 2 * row]) & 0x1FFF;
    if (start < tableEnd || start > end || end > pageSize) {
      *error = "damaged memo: bad row bounds on page " + std::to_string(pageNumber);
      return false;
    }
    *bytes = page_.data() + start;
    *n = end - start;
    return true;
  }

  bool LongValue(const uint8_t* ref, size_t n, std::string* out, std::string* error) {
    if (n < kLongValueReference) return true;
    const uint32_t head = U32(ref);
    const size_t length = head & kLengthMask;
    if (head & kInline) {
      out->assign(reinterpret_cast<const char*>(ref) + kLongValueReference, n - kLongValueReference);
      return true;
    }
    if (length > kMaxLongValue) {
      *error = "damaged memo: length " + std::to_string(length);
      return false;
    }
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    uint32_t pointer = U32(ref + 4);
    if (head & kSingleRow) {
      if (!LongValueRow(pointer, &bytes, &size, error)) return false;
      out->assign(reinterpret_cast<const char*>(bytes), std::min(size, length));
      return true;
    }
    std::unordered_set<uint32_t> seen;
    while (out->size() < length && pointer != 0) {
      if (!seen.insert(pointer).second) {
        *error = "damaged memo: its chain of pages loops";
        return false;
      }
      if (!LongValueRow(pointer, &bytes, &size, error)) return false;
      if (size < 4) {
        *error = "damaged memo: short chain row";
        return false;
      }
      pointer = U32(bytes);
      out->append(reinterpret_cast<const char*>(bytes) + 4, std::min(size - 4, length - out->size()));
    }
    return true;
  }

  const JetFile& file_;
  MdbHandle* mdb_;
  int ansi_;
  bool jet3_;
  std::vector<uint8_t> page_;
};

}  // namespace

bool LoadRows(const JetFile& file, MdbHandle* mdb, MdbTableDef* mdbTable, int ansiCodePage,
              TableData* table, std::string* error) {
  RowReader reader(file, mdb, ansiCodePage);
  mdb_rewind_table(mdbTable);
  while (mdb_fetch_row(mdbTable)) {
    for (guint i = 0; i < mdbTable->num_cols; ++i) {
      const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(mdbTable->columns, i));
      if (!reader.Append(*col, &table->columns[i], error)) return false;
    }
    ++table->rowCount;
  }
  return true;
}

}  // namespace veld::source
