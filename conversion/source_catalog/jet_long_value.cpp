// Following long-value references: inline, single row and chains, with lengths bounded by the file
// size, chains that visit each row once and make progress on every hop, and a running total that
// stops rows shared between values from multiplying the file.
#include "conversion/source_catalog/jet_long_value.h"

namespace veld::source::jet {
namespace {

constexpr size_t kReference = 12;
constexpr uint32_t kInline = 0x80000000u;
constexpr uint32_t kSingleRow = 0x40000000u;
constexpr uint32_t kKindMask = 0xC0000000u;
constexpr uint32_t kLengthMask = 0x3FFFFFFFu;
constexpr size_t kNextPointer = 4;

}  // namespace

const uint8_t* LongValueReader::Row(uint32_t pointer, size_t* n) {
  const uint32_t number = pointer >> 8;
  if (number != loaded_ || number == 0) {
    loaded_ = 0;
    file_.ReadDataPage(number, &page_);
    loaded_ = number;
  }
  const RowSlot slot = file_.Row(page_, number, pointer & 0xFF);
  if (slot.deleted) file_.Fail(number, "long-value row " + std::to_string(pointer & 0xFF) + " is deleted");
  *n = slot.end - slot.start;
  total_ += *n;
  if (total_ > file_.fileSize())
    file_.Fail(number, "long values overlap: more long-value bytes than the file holds");
  return page_.data() + slot.start;
}

void LongValueReader::Read(const uint8_t* ref, size_t n, uint32_t page, std::string* out) {
  out->clear();
  if (n < kReference) return;
  const uint32_t head = U32(ref);
  if (head & kInline) {
    out->assign(reinterpret_cast<const char*>(ref) + kReference, n - kReference);
    return;
  }
  const size_t length = head & kLengthMask;
  if ((head & kKindMask) != kSingleRow && (head & kKindMask) != 0)
    file_.Fail(page, "unknown long-value kind " + std::to_string(head >> 30));
  if (length > file_.fileSize())
    file_.Fail(page, "long value of " + std::to_string(length) + " bytes is larger than the file");
  if (length == 0) return;
  uint32_t pointer = U32(ref + 4);
  size_t size = 0;
  if (head & kSingleRow) {
    const uint8_t* bytes = Row(pointer, &size);
    out->assign(reinterpret_cast<const char*>(bytes), std::min(size, length));
    return;
  }
  chain_.clear();
  while (out->size() < length && pointer != 0) {
    if (!chain_.insert(pointer).second) file_.Fail(pointer >> 8, "long-value chain loops");
    const uint8_t* bytes = Row(pointer, &size);
    if (size <= kNextPointer)
      file_.Fail(pointer >> 8, "long-value chain row " + std::to_string(pointer & 0xFF) + " holds no data");
    pointer = U32(bytes);
    out->append(reinterpret_cast<const char*>(bytes) + kNextPointer,
                std::min(size - kNextPointer, length - out->size()));
  }
}

}  // namespace veld::source::jet
