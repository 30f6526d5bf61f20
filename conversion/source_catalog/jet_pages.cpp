// Opening a Jet file through the platform Env and reading its pages and row slots, every offset
// checked against the page before it is used.
#include "conversion/source_catalog/jet_pages.h"

#include "conversion/source_catalog/source_catalog.h"

namespace veld::source::jet {
namespace {

constexpr uint16_t kOffsetMask = 0x1FFF;
constexpr uint16_t kDeletedFlag = 0x8000;
constexpr uint16_t kOverflowFlag = 0x4000;
// Jet 4 files are limited to 2 GiB; more pages than fit a 24-bit page number cannot be addressed.
constexpr uint64_t kMaxPages = 1u << 24;

}  // namespace

PageFile::PageFile(std::string path) : path_(std::move(path)) {
  platform::OpenOptions options;
  options.disposition = platform::Disposition::openExisting;
  options.access = platform::Access::read;
  options.share = platform::ShareMode::denyNone;
  const platform::SysError opened = platform::Env::current()->open(path_, options, &file_);
  if (opened != platform::SysError::ok)
    Fail(std::string("cannot open the file: ") + platform::sysErrorText(opened));
  uint64_t size = 0;
  if (file_->length(&size) != platform::SysError::ok) Fail("cannot read the file's size");
  uint8_t first[kHeaderBytesNeeded] = {};
  size_t got = 0;
  if (file_->read(0, first, sizeof first, &got) != platform::SysError::ok) Fail("cannot read the header");
  std::string error;
  if (!ParseJetHeader(first, got, &header_, &error)) Fail(error);
  layout_ = header_.version == 3 ? &kJet3 : &kJet4;
  if (size % layout_->pageSize != 0)
    Fail("truncated or damaged: size " + std::to_string(size) + " is not a whole number of " +
         std::to_string(layout_->pageSize) + "-byte pages");
  if (size / layout_->pageSize > kMaxPages) Fail("damaged: more pages than a Jet file can address");
  pageCount_ = uint32_t(size / layout_->pageSize);
  if (pageCount_ <= kCatalogPage) Fail("damaged: no system catalog definition on page 2");
}

void PageFile::Fail(const std::string& what) const { throw SourceCatalogException(path_ + ": " + what); }

void PageFile::Fail(uint32_t page, const std::string& what) const {
  throw SourceCatalogException(path_ + ": page " + std::to_string(page) + ": " + what);
}

void PageFile::Read(uint32_t number, std::vector<uint8_t>* page) const {
  if (number >= pageCount_)
    Fail(number, "lies beyond the end of the file (" + std::to_string(pageCount_) + " pages)");
  page->resize(layout_->pageSize);
  size_t got = 0;
  if (file_->read(uint64_t(number) * layout_->pageSize, page->data(), page->size(), &got) !=
          platform::SysError::ok ||
      got != page->size())
    Fail(number, "cannot be read");
  if (header_.pageKey != 0 && number != 0) DecodePage(page->data(), page->size(), header_.pageKey, number);
}

void PageFile::ReadDataPage(uint32_t number, std::vector<uint8_t>* page) const {
  Read(number, page);
  if ((*page)[0] != kDataPage) Fail(number, "is not a data page");
}

size_t PageFile::RowCount(const std::vector<uint8_t>& page, uint32_t number) const {
  const size_t rows = U16(&page[layout_->rowCountAt]);
  if (layout_->rowCountAt + 2 + 2 * rows > page.size())
    Fail(number, "row count " + std::to_string(rows) + " does not fit the page");
  return rows;
}

RowSlot PageFile::Row(const std::vector<uint8_t>& page, uint32_t number, size_t row, bool readDeleted) const {
  const size_t rows = RowCount(page, number);
  if (row >= rows) Fail(number, "has no row " + std::to_string(row));
  const size_t tableEnd = layout_->rowCountAt + 2 + 2 * rows;
  const uint16_t raw = U16(&page[layout_->rowCountAt + 2 + 2 * row]);
  RowSlot slot;
  slot.start = raw & kOffsetMask;
  slot.end = row == 0 ? page.size() : U16(&page[layout_->rowCountAt + 2 * row]) & kOffsetMask;
  slot.deleted = (raw & kDeletedFlag) != 0;
  slot.overflow = (raw & kOverflowFlag) != 0;
  // Deleted rows may have been squeezed to nothing; only rows that are read must make sense (the
  // data of a moved row is flagged deleted and read through its pointer).
  if ((readDeleted || !slot.deleted) &&
      (slot.start < tableEnd || slot.start > slot.end || slot.end > page.size()))
    Fail(number, "row " + std::to_string(row) + " lies outside its page (" + std::to_string(slot.start) +
                     ".." + std::to_string(slot.end) + ")");
  return slot;
}

}  // namespace veld::source::jet
