// Writing pages: the page file, data-page packing and usage-map encoding.
#include "tools/veld-mkcatalog/jet_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>

namespace veld::mkcatalog {
namespace {

// Bytes before the row offset table: header fields end with the u16 row count at offset 12.
constexpr size_t kDataHeader = 14;
// Row pointers carry the row number in the low 8 bits (page << 8 | row), so one page holds at most
// 255 rows.
constexpr size_t kMaxRowsPerPage = 255;
// The inline bitmap is 64 bytes of 8 bits, so it covers 512 consecutive pages from its first page.
constexpr size_t kInlineSpan = 512;
// Each reference bitmap page has 4092 bitmap bytes after its 4-byte header, covering 4092 * 8 =
// 32736 pages.
constexpr size_t kBitmapPageSpan = (kPageSize - 4) * 8;
// 17 four-byte references after the type byte fill the 69-byte map row exactly: 1 + 17 * 4 = 69.
constexpr size_t kReferenceEntries = 17;

}  // namespace

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutU32Big(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

PageFile::PageFile(const std::string& path) : path_(path) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
}

PageFile::~PageFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Pages are written by number at page * 4096, so they may be written in any order; a short or
// failed pwrite throws.
void PageFile::Write(uint32_t page, const uint8_t* bytes) {
  if (pwrite(fd_, bytes, kPageSize, off_t(page) * off_t(kPageSize)) != ssize_t(kPageSize))
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
}

// Clears fd_ before closing so the destructor never closes the descriptor a second time, even when
// close fails and this throws.
void PageFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) throw std::runtime_error("cannot close " + path_ + ": " + std::strerror(errno));
}

// The needed size counts the header, one more 2-byte offset slot, the bytes already placed and the
// new row. Example: three rows totalling 3000 bytes plus a 1100-byte row need 14 + 8 + 3000 + 1100
// = 4122 > 4096, so the page is flushed first. A row that becomes the third on page 7 returns 7 <<
// 8 | 2 = 1794.
uint32_t DataPageBuilder::Add(const std::vector<uint8_t>& row) {
  if (row.size() > kMaxRow) throw std::runtime_error("row of " + std::to_string(row.size()) + " bytes is too long");
  const size_t needed = kDataHeader + 2 * (rows_.size() + 1) + used_ + row.size();
  if (!rows_.empty() && (needed > kPageSize || rows_.size() == kMaxRowsPerPage)) Flush();
  // The page number is taken when its first row arrives, but the page is only written by Flush, so
  // the caller must call Flush after the last Add.
  if (rows_.empty()) pages_.push_back(file_->Allocate());
  rows_.push_back(row);
  used_ += row.size();
  return pages_.back() << 8 | uint32_t(rows_.size() - 1);
}

void DataPageBuilder::Flush() {
  if (rows_.empty()) return;
  WriteDataPage(file_, pages_.back(), owner_, rows_);
  rows_.clear();
  used_ = 0;
}

// Rows are placed from the end of the page downward: row 0 occupies the top bytes and each later
// row ends where the previous one starts.
void WriteDataPage(PageFile* file, uint32_t number, uint32_t owner, const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> page(kPageSize, 0);
  page[0] = 0x01;
  page[1] = 0x01;
  PutU32(&page[4], owner);
  PutU16(&page[12], uint32_t(rows.size()));
  size_t end = kPageSize;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Checks that the row still fits above the full offset table of rows.size() entries.
    if (end < kDataHeader + 2 * rows.size() + rows[i].size()) throw std::runtime_error("rows do not fit a page");
    const size_t start = end - rows[i].size();
    std::memcpy(&page[start], rows[i].data(), rows[i].size());
    PutU16(&page[kDataHeader + 2 * i], uint32_t(start));
    end = start;
  }
  // Free space is the gap between the end of the offset table and the lowest row.
  PutU16(&page[2], uint32_t(end - kDataHeader - 2 * rows.size()));
  file->Write(number, page.data());
}

// Sorts a copy of the page list so the inline form can take the smallest page as its base. An
// empty list yields an inline row with first page 0 and no bits set.
std::vector<uint8_t> UsageMapRow(PageFile* file, std::vector<uint32_t> pages) {
  std::vector<uint8_t> row(kMapRowSize, 0);
  std::sort(pages.begin(), pages.end());
  // Inline when the span is under 512; for pages {40, 45} the base is 40 and bits 0 and 5 of byte
  // 5 are set.
  if (pages.empty() || pages.back() - pages.front() < kInlineSpan) {
    const uint32_t first = pages.empty() ? 0 : pages.front();
    PutU32(&row[1], first);
    for (uint32_t p : pages) row[5 + (p - first) / 8] |= uint8_t(1u << ((p - first) % 8));
    return row;
  }
  // Reference form: bitmap j covers pages j * 32736 up to (j + 1) * 32736 - 1, with page p at bit
  // p % 32736 after the 4-byte header.
  row[0] = 0x01;
  std::map<size_t, std::vector<uint8_t>> bitmaps;
  for (uint32_t p : pages) {
    const size_t j = p / kBitmapPageSpan, k = p % kBitmapPageSpan;
    // Only 17 bitmaps fit the row, so any page number of 17 * 32736 = 556512 or more throws.
    if (j >= kReferenceEntries) throw std::runtime_error("file too large for a usage map");
    auto& bitmap = bitmaps[j];
    if (bitmap.empty()) {
      bitmap.assign(kPageSize, 0);
      bitmap[0] = 0x05;
      bitmap[1] = 0x01;
    }
    bitmap[4 + k / 8] |= uint8_t(1u << (k % 8));
  }
  // Bitmap pages are allocated and written only for windows that contain pages, in ascending j;
  // references for empty windows stay 0.
  for (auto& [j, bitmap] : bitmaps) {
    const uint32_t page = file->Allocate();
    file->Write(page, bitmap.data());
    PutU32(&row[1 + 4 * j], page);
  }
  return row;
}

}  // namespace veld::mkcatalog
