// Page-level pieces of a Jet 4 file being written: the page file (numbers handed out in order,
// contents written when ready), data pages packed with rows from the end downward, and usage maps.
//
// Data page:  0 u8 0x01 | 1 u8 0x01 | 2 u16 free space (4082 - sum(row + 2)) | 4 u32 owner (TDEF
//             page, or "LVAL", or 0 for usage-map pages) | 8 u32 0 | 12 u16 row count n |
//             14 u16[n] row starts; row 0 ends at 4096, row i ends where row i-1 starts.
// Usage map:  69-byte row. Inline: u8 0, u32 first page, 64-byte bitmap (bit k: page first+k).
//             Reference: u8 1, u32[17] bitmap pages (type 0x05: 05 01 00 00 + 4092-byte bitmap, page
//             j covering pages j*32736 ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veld::mkcatalog {

constexpr size_t kPageSize = 4096;
constexpr size_t kMapRowSize = 69;
constexpr uint32_t kLvalOwner = 0x4C41564C;  // "LVAL" read as a little-endian u32

void PutU16(uint8_t* p, uint32_t v);
void PutU32(uint8_t* p, uint32_t v);
void PutU32Big(uint8_t* p, uint32_t v);

// The output file: pages are numbered as they are allocated and written by number.
class PageFile {
 public:
  explicit PageFile(const std::string& path);
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  uint32_t Allocate() { return next_++; }
  uint32_t PageCount() const { return next_; }
  void Write(uint32_t page, const uint8_t* bytes);
  // Flushes and closes; throws std::runtime_error on a failed write.
  void Close();

 private:
  std::string path_;
  int fd_ = -1;
  uint32_t next_ = 0;
};

// Fills data pages owned by one object with rows and writes each page as it fills up.
class DataPageBuilder {
 public:
  DataPageBuilder(PageFile* file, uint32_t owner) : file_(file), owner_(owner) {}
  // Adds one row and returns its pointer (page * 256 + row number).
  uint32_t Add(const std::vector<uint8_t>& row);
  // Writes the page being filled, if any.
  void Flush();
  const std::vector<uint32_t>& pages() const { return pages_; }
  // Largest row that fits an empty page.
  static constexpr size_t kMaxRow = kPageSize - 16;

 private:
  PageFile* file_;
  uint32_t owner_;
  std::vector<uint32_t> pages_;
  std::vector<std::vector<uint8_t>> rows_;
  size_t used_ = 0;
};

// Writes one data page holding `rows` at page number `page`.
void WriteDataPage(PageFile* file, uint32_t page, uint32_t owner, const std::vector<std::vector<uint8_t>>& rows);

// A usage map row listing `pages`; allocates and writes bitmap pages when they span more than one
// inline window.
std::vector<uint8_t> UsageMapRow(PageFile* file, std::vector<uint32_t> pages);

}  // namespace veld::mkcatalog
