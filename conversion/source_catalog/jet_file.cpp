// Opening a Jet file: our own checks of the file and header first, then libmdb for the catalog and
// table definitions, with its error output captured and turned into our exceptions.
#include "conversion/source_catalog/jet_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "conversion/source_catalog/jet_rows.h"
#include "conversion/source_catalog/stderr_capture.h"
#include "platform/codepage.h"

namespace veld::source {
namespace {

constexpr uint8_t kTableDefinitionPage = 0x02;
constexpr uint32_t kCatalogPage = 2;
// Largest number of rows reserved ahead from a table header's row count.
constexpr size_t kMaxRowsPerPage = 256;

std::string WithCause(std::string what, const std::string& captured) {
  if (!captured.empty()) what += " (" + captured + ")";
  return what;
}

ValueKind KindOf(int columnType) {
  switch (columnType) {
    case MDB_LONGINT: return ValueKind::kInt32;
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT: return ValueKind::kInt16;
    case MDB_DATETIME:
    case MDB_DOUBLE:
    case MDB_FLOAT:
    case MDB_MONEY: return ValueKind::kDouble;
    default: return ValueKind::kText;
  }
}

}  // namespace

JetFile::JetFile(std::string path) : path_(std::move(path)) {
  try {
    Open();
  } catch (...) {
    Release();
    throw;
  }
}

void JetFile::Open() {
  fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Fail(std::string("cannot open the file: ") + std::strerror(errno));
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) Fail("not a regular file");
  uint8_t first[jet::kHeaderBytesNeeded] = {};
  const ssize_t got = pread(fd_, first, sizeof first, 0);
  std::string error;
  if (!jet::ParseJetHeader(first, got > 0 ? size_t(got) : 0, &header_, &error)) Fail(error);
  const uint64_t size = uint64_t(st.st_size);
  if (size % header_.pageSize != 0)
    Fail("truncated or damaged: size " + std::to_string(size) + " is not a whole number of " +
         std::to_string(header_.pageSize) + "-byte pages");
  pageCount_ = size / header_.pageSize;
  if (pageCount_ <= kCatalogPage) Fail("damaged: no system catalog definition on page 2");
  const std::string damage = CheckDefinition(kCatalogPage);
  if (!damage.empty()) Fail("damaged system catalog: " + damage);
  StderrCapture capture;
  mdb_ = mdb_open(path_.c_str(), MDB_NOFLAGS);
  if (mdb_ == nullptr) Fail(WithCause("libmdb cannot open it", capture.FirstLine()));
  if (mdb_read_catalog(mdb_, MDB_TABLE) == nullptr)
    Fail(WithCause("cannot read the system catalog", capture.FirstLine()));
}

JetFile::~JetFile() { Release(); }

void JetFile::Release() {
  if (mdb_ != nullptr) {
    StderrCapture capture;
    mdb_close(mdb_);
    mdb_ = nullptr;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void JetFile::Fail(const std::string& what) const { throw SourceCatalogException(path_ + ": " + what); }

bool JetFile::ReadPage(uint64_t number, std::vector<uint8_t>* page) const {
  if (number >= pageCount_) return false;
  page->resize(header_.pageSize);
  const ssize_t got = pread(fd_, page->data(), page->size(), off_t(number * header_.pageSize));
  if (got != ssize_t(page->size())) return false;
  if (header_.pageKey != 0 && number != 0)
    jet::DecodePage(page->data(), page->size(), header_.pageKey, uint32_t(number));
  return true;
}

std::string JetFile::CheckDefinition(uint64_t number) const {
  // Positions in the definition page of the owned-pages and free-space usage-map pointers.
  const size_t ownedAt = header_.version == 3 ? 35 : 55;
  const size_t freeAt = header_.version == 3 ? 39 : 59;
  std::vector<uint8_t> page;
  if (!ReadPage(number, &page) || page[0] != kTableDefinitionPage)
    return "page " + std::to_string(number) + " is not a table definition";
  for (const size_t at : {ownedAt, freeAt}) {
    const uint32_t pointer = page[at] | page[at + 1] << 8 | page[at + 2] << 16 | uint32_t(page[at + 3]) << 24;
    if (!CheckMapRow(pointer)) return "bad usage map reference " + std::to_string(pointer);
  }
  return {};
}

bool JetFile::CheckMapRow(uint32_t pointer) const {
  // libmdb copies the row as the map and reads its first byte (the map type) and, for an inline
  // map, the u32 after it: an empty or reversed row would make it read through a null pointer.
  constexpr size_t kSmallestMap = 5;
  const uint32_t pageNumber = pointer >> 8, row = pointer & 0xFF;
  std::vector<uint8_t> page;
  if (!ReadPage(pageNumber, &page)) return false;
  const size_t countAt = header_.version == 3 ? 8 : 12;
  const size_t rows = size_t(page[countAt] | page[countAt + 1] << 8);
  if (row >= rows || countAt + 2 + 2 * rows > page.size()) return false;
  auto offset = [&](size_t r) { return size_t(page[countAt + 2 + 2 * r] | page[countAt + 3 + 2 * r] << 8) & 0x1FFF; };
  const size_t start = offset(row);
  const size_t end = row == 0 ? page.size() : offset(row - 1);
  return start < end && end <= page.size() && end - start >= kSmallestMap && page[start] <= 1;
}

std::shared_ptr<TableData> JetFile::LoadTable(const std::string& tableName) {
  MdbCatalogEntry* entry = nullptr;
  for (guint i = 0; mdb_->catalog != nullptr && i < mdb_->catalog->len; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
    if (e->object_type == MDB_TABLE && NamesEqual(e->object_name, tableName)) {
      entry = e;
      break;
    }
  }
  if (entry == nullptr) throw SourceCatalogException(path_ + ": no table \"" + tableName + "\"");
  const std::string where = "table \"" + tableName + "\"";
  const std::string damage = CheckDefinition(entry->table_pg);
  if (!damage.empty()) throw SourceCatalogException(path_ + ": " + where + ": damaged definition: " + damage);

  StderrCapture capture;
  MdbTableDef* mdbTable = mdb_read_table(entry);
  if (mdbTable == nullptr)
    throw SourceCatalogException(path_ + ": " + WithCause(where + ": damaged definition", capture.FirstLine()));
  std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> owner(mdbTable, mdb_free_tabledef);
  if (mdb_read_columns(mdbTable) == nullptr)
    throw SourceCatalogException(path_ + ": " + WithCause(where + ": damaged columns", capture.FirstLine()));
  mdb_read_indices(mdbTable);

  auto table = std::make_shared<TableData>();
  table->name = mdbTable->name;
  const size_t reserve = std::min<size_t>(mdbTable->num_rows, pageCount_ * kMaxRowsPerPage);
  for (guint i = 0; i < mdbTable->num_cols; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(mdbTable->columns, i));
    ColumnData& column = table->columns.emplace_back();
    column.name = col->name;
    column.kind = KindOf(col->col_type);
    column.jetType = col->col_type;
    switch (column.kind) {
      case ValueKind::kInt32: column.i32.reserve(reserve); break;
      case ValueKind::kInt16: column.i16.reserve(reserve); break;
      case ValueKind::kDouble: column.f64.reserve(reserve); break;
      case ValueKind::kText: column.textEnd.reserve(reserve); break;
    }
  }
  for (guint i = 0; mdbTable->indices != nullptr && i < mdbTable->num_idxs; ++i) {
    auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(mdbTable->indices, i));
    IndexDef& def = table->indexes.emplace_back();
    def.name = idx->name;
    // Key column numbers are 1-based positions in the column list.
    if (idx->num_keys > 0 && idx->key_col_num[0] >= 1 && size_t(idx->key_col_num[0]) <= table->columns.size())
      def.keyColumn = idx->key_col_num[0] - 1;
  }
  std::string error;
  if (!LoadRows(*this, mdb_, mdbTable, platform::defaultAnsiCodePage(), table.get(), &error))
    throw SourceCatalogException(path_ + ": " + where + ": " + WithCause(error, capture.FirstLine()));
  for (ColumnData& column : table->columns) column.text.shrink_to_fit();
  return table;
}

}  // namespace veld::source
