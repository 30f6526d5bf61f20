// The pages of a Jet file read on demand through the platform layer: the file opened read-only, its
// header checked, pages read one at a time by positioned reads and decoded when the file's pages are
// encoded, and the row slots of data pages located and checked. Nothing here writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/source_catalog/jet_format.h"
#include "conversion/source_catalog/jet_header.h"
#include "platform/env.h"

namespace veld::source::jet {

// One row slot of a data page: bytes [start, end) of the page and the flag bits of its offset.
struct RowSlot {
  size_t start = 0;
  size_t end = 0;
  bool deleted = false;   // 0x8000: deleted, or the copy of a moved row reached through its pointer
  bool overflow = false;  // 0x4000: holds only the page*256+row of the row's data
};

class PageFile {
 public:
  // Opens and checks the file (header, size a whole number of pages). Throws SourceCatalogException
  // naming the file and cause.
  explicit PageFile(std::string path);

  const std::string& path() const { return path_; }
  const JetHeader& header() const { return header_; }
  const Layout& layout() const { return *layout_; }
  uint32_t pageCount() const { return pageCount_; }
  uint64_t fileSize() const { return uint64_t(pageCount_) * layout_->pageSize; }

  // Reads page `number`, decoded. Throws naming the page when it lies outside the file or cannot be
  // read.
  void Read(uint32_t number, std::vector<uint8_t>* page) const;
  // Reads page `number` and checks that it is a data page.
  void ReadDataPage(uint32_t number, std::vector<uint8_t>* page) const;

  // The number of row slots of a data page, checked against the page size.
  size_t RowCount(const std::vector<uint8_t>& page, uint32_t number) const;
  // Row slot `row` of a data page. Throws naming the page when there is no such row or when the
  // bounds of a live row (or of a deleted one, with readDeleted) are damaged.
  RowSlot Row(const std::vector<uint8_t>& page, uint32_t number, size_t row, bool readDeleted = false) const;

  [[noreturn]] void Fail(const std::string& what) const;
  [[noreturn]] void Fail(uint32_t page, const std::string& what) const;

 private:
  std::string path_;
  std::unique_ptr<platform::File> file_;
  JetHeader header_;
  const Layout* layout_ = &kJet4;
  uint32_t pageCount_ = 0;
};

}  // namespace veld::source::jet
