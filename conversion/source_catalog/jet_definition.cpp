// Assembling a definition's page chain into one stream (each page once) and parsing its blocks with
// every read checked against the stream's end.
#include "conversion/source_catalog/jet_definition.h"

#include <algorithm>
#include <unordered_set>

#include "conversion/source_catalog/jet_text.h"
#include "platform/codepage.h"

namespace veld::source::jet {
namespace {

// Each continuation page's header is skipped, while the first page is kept whole so that Layout
// offsets count from its start.
constexpr size_t kPageHeader = 8;
constexpr size_t kIndexColumnSlots = 10;
// Marks an index column slot that holds no column.
constexpr uint16_t kNoColumn = 0xFFFF;
constexpr uint8_t kFixedFlag = 0x01;

class Stream {
 public:
  // The seen set turns a looping chain into an error instead of an endless read. Each page must be
  // a definition page, its next page number is read at byte 4, and 0 ends the chain.
  Stream(const PageFile& file, uint32_t page) : file_(file), page_(page) {
    std::vector<uint8_t> buffer;
    std::unordered_set<uint32_t> seen;
    for (uint32_t next = page; next != 0;) {
      if (!seen.insert(next).second) file.Fail(page, "table definition chain loops");
      file.Read(next, &buffer);
      if (buffer[0] != kDefinitionPage) file.Fail(next, "is not a table definition");
      bytes_.insert(bytes_.end(), buffer.begin() + (next == page ? 0 : long(kPageHeader)), buffer.end());
      next = U32(&buffer[4]);
    }
  }

  // Checks that [at, at + n) lies in the stream and returns its first byte.
  const uint8_t* At(uint64_t at, uint64_t n) const {
    // Compares n with size - at rather than computing at + n, so huge values cannot wrap around
    // and pass.
    if (at > bytes_.size() || n > bytes_.size() - at)
      file_.Fail(page_, "table definition is damaged: it ends before byte " + std::to_string(at + n));
    return bytes_.data() + at;
  }
  // Reads a length-prefixed name at *at and advances past it.
  std::string Name(uint64_t* at) const {
    // The width of the length prefix comes from the layout: one byte, otherwise a 16-bit count.
    const size_t width = file_.layout().nameLengthBytes;
    const uint8_t* p = At(*at, width);
    const size_t n = width == 1 ? p[0] : U16(p);
    const std::string name = NameText(file_, At(*at + width, n), n);
    *at += width + n;
    return name;
  }

 private:
  const PageFile& file_;
  uint32_t page_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

// Version 3 names use the header's code page, or 1252 when it is 0, converted to UTF-8, and fall
// back to the raw bytes if conversion fails. Other versions are decoded as Jet 4 text and then
// converted to UTF-8.
std::string NameText(const PageFile& file, const uint8_t* bytes, size_t n) {
  std::string out;
  if (file.header().version == 3) {
    const int codePage = file.header().codePage != 0 ? file.header().codePage : 1252;
    if (!Jet3ToAnsi(bytes, n, codePage, platform::kCodePageUtf8, &out)) out.assign(bytes, bytes + n);
  } else {
    WideToAnsi(DecodeJet4Text(bytes, n), platform::kCodePageUtf8, &out);
  }
  return out;
}

// Reads in stream order: header counts, the per-physical-index count entries (skipped), column
// entries, column names, physical index entries, logical index entries and then index names.
TableDefinition ReadDefinition(const PageFile& file, uint32_t page) {
  const Layout& l = file.layout();
  const Stream s(file, page);
  TableDefinition def;
  def.page = page;
  def.rowCount = U32(s.At(l.tableRowsAt, 4));
  def.varColumns = U16(s.At(l.varColumnsAt, 2));
  const size_t columns = U16(s.At(l.columnsAt, 2));
  const uint64_t logical = U32(s.At(l.logicalIndexesAt, 4));
  const uint64_t physical = U32(s.At(l.physicalIndexesAt, 4));
  def.ownedMap = U32(s.At(l.ownedMapAt, 4));
  uint64_t at = l.blocksAt;
  s.At(at, physical * l.indexCountEntry);
  at += physical * l.indexCountEntry;
  // The check comes before resize, so a huge column count from damaged data fails instead of
  // allocating.
  s.At(at, uint64_t(columns) * l.columnEntry);  // before reserving: the count must fit the stream
  def.columns.resize(columns);
  for (ColumnDefinition& c : def.columns) {
    const uint8_t* d = s.At(at, l.columnEntry);
    c.type = d[0];
    c.number = U16(d + l.columnNumberAt);
    c.varSlot = U16(d + l.varSlotAt);
    c.precision = d[l.precisionAt];
    c.scale = d[l.precisionAt + 1];
    c.fixed = (d[l.flagsAt] & kFixedFlag) != 0;
    c.fixedOffset = U16(d + l.fixedOffsetAt);
    c.length = U16(d + l.lengthAt);
    at += l.columnEntry;
  }
  for (ColumnDefinition& c : def.columns) c.name = s.Name(&at);
  s.At(at, physical * l.physicalIndexEntry + logical * l.logicalIndexEntry);
  std::vector<int> firstColumns(physical, -1);
  for (int& first : firstColumns) {
    // Takes the first used slot of the physical index; first stays -1 if all ten slots are empty.
    for (size_t k = 0; k < kIndexColumnSlots && first < 0; ++k) {
      const uint16_t number = U16(s.At(at + l.indexColumnsAt + 3 * k, 2));
      if (number != kNoColumn) first = number;
    }
    at += l.physicalIndexEntry;
  }
  def.indexes.resize(logical);
  for (IndexDefinition& index : def.indexes) {
    const uint32_t physicalNumber = U32(s.At(at + l.logicalPhysicalAt, 4));
    // A physical number out of range leaves firstColumn at its default.
    if (physicalNumber < physical) index.firstColumn = firstColumns[physicalNumber];
    at += l.logicalIndexEntry;
  }
  for (IndexDefinition& index : def.indexes) index.name = s.Name(&at);
  // Sorting happens after the names are assigned, so each name moves with its entry. The stable
  // sort keeps equal numbers in file order.
  std::stable_sort(def.columns.begin(), def.columns.end(),
                   [](const ColumnDefinition& a, const ColumnDefinition& b) { return a.number < b.number; });
  return def;
}

}  // namespace veld::source::jet
