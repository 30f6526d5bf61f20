// Decoding inline and reference usage maps into sorted page lists bounded by the file's pages.
#include "conversion/source_catalog/jet_usage_map.h"

#include <string>

namespace veld::source::jet {
namespace {

constexpr uint8_t kInlineMap = 0x00;
constexpr uint8_t kReferenceMap = 0x01;
// The inline bitmap follows the type byte and the u32 first page, at bytes 1 to 4.
constexpr size_t kInlineBitmapAt = 5;
// A bitmap page's bits follow its 4-byte header.
constexpr size_t kBitmapPageBitsAt = 4;

// Appends the pages of the set bits of bitmap[0, n) counted from `first`.
void AddBits(const PageFile& file, uint32_t mapPage, const uint8_t* bitmap, size_t n, uint64_t first,
             std::vector<uint32_t>* pages) {
  for (size_t byte = 0; byte < n; ++byte) {
    // Empty bytes are skipped whole, which is the common case in sparse maps.
    if (bitmap[byte] == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if ((bitmap[byte] >> bit & 1) == 0) continue;
      // For example, with first = 100, byte 2 bit 3 gives 100 + 16 + 3 = 119.
      const uint64_t page = first + byte * 8 + size_t(bit);
      // This check guarantees every returned page is below pageCount, so the narrowing to uint32_t
      // below cannot truncate.
      if (page >= file.pageCount())
        file.Fail(mapPage, "usage map lists page " + std::to_string(page) + " beyond the end of the file");
      pages->push_back(uint32_t(page));
    }
  }
}

}  // namespace

std::vector<uint32_t> UsageMapPages(const PageFile& file, uint32_t pointer) {
  // The pointer holds the page in its high 24 bits and the row in its low 8, so 0x12A03 names row
  // 3 of page 0x12A.
  const uint32_t mapPage = pointer >> 8;
  std::vector<uint8_t> page;
  file.ReadDataPage(mapPage, &page);
  const RowSlot slot = file.Row(page, mapPage, pointer & 0xFF);
  // At least the type byte is needed to tell the two map forms apart.
  if (slot.deleted || slot.end - slot.start < 1) file.Fail(mapPage, "usage map row is missing");
  const uint8_t* row = page.data() + slot.start;
  const size_t length = slot.end - slot.start;
  std::vector<uint32_t> pages;
  if (row[0] == kInlineMap) {
    // A row of exactly 5 bytes passes this check and lists no pages.
    if (length < kInlineBitmapAt) file.Fail(mapPage, "usage map row is too short");
    AddBits(file, mapPage, row + kInlineBitmapAt, length - kInlineBitmapAt, U32(row + 1), &pages);
    return pages;
  }
  if (row[0] != kReferenceMap) file.Fail(mapPage, "unknown usage map type " + std::to_string(row[0]));
  // For example, a 4096-byte page covers (4096 - 4) * 8 = 32736 pages.
  const size_t pagesPerBitmap = (file.layout().pageSize - kBitmapPageBitsAt) * 8;
  std::vector<uint8_t> bitmap;
  // Only whole u32 entries are read; a trailing partial entry is ignored.
  for (size_t j = 0; 1 + 4 * j + 4 <= length; ++j) {
    const uint32_t bitmapPage = U32(row + 1 + 4 * j);
    if (bitmapPage == 0) continue;
    const uint64_t first = uint64_t(j) * pagesPerBitmap;
    // Once an entry's range starts past the file, later entries are ignored. Visiting j in
    // ascending order keeps the result sorted.
    if (first >= file.pageCount()) break;
    file.Read(bitmapPage, &bitmap);
    if (bitmap[0] != kBitmapPage) file.Fail(bitmapPage, "is not a usage-map bitmap page");
    AddBits(file, bitmapPage, bitmap.data() + kBitmapPageBitsAt, bitmap.size() - kBitmapPageBitsAt, first,
            &pages);
  }
  return pages;
}

}  // namespace veld::source::jet
