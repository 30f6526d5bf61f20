// Building index B-trees bottom-up: sorted leaf entries packed into leaves, then node levels
// holding the greatest entry of each child but the last, until one root page remains.
#include "tools/veld-mkcatalog/jet_index_writer.h"

#include <algorithm>

namespace veld::mkcatalog {
namespace {

constexpr size_t kEntriesStart = 480;
constexpr size_t kBitmapStart = 27;
constexpr uint8_t kLeaf = 0x04, kNode = 0x03;

using Bytes = std::vector<uint8_t>;

Bytes LeafEntry(const IndexEntry& e) {
  Bytes b;
  if (e.key) {
    b.push_back(0x7F);
    const uint32_t k = uint32_t(*e.key) ^ 0x80000000u;
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(k >> (8 * i)));
  } else {
    b.push_back(0x00);
  }
  b.push_back(uint8_t(e.row >> 24));
  b.push_back(uint8_t(e.row >> 16));
  b.push_back(uint8_t(e.row >> 8));
  b.push_back(uint8_t(e.row));
  return b;
}

// One page of a level: its entries and the greatest leaf entry below it.
struct PageContent {
  std::vector<Bytes> entries;
  Bytes last;
  uint32_t tail = 0;
};

void WritePage(PageFile* file, uint8_t type, uint32_t owner, uint32_t number, uint32_t prev, uint32_t next,
               const PageContent& content) {
  Bytes page(kPageSize, 0);
  page[0] = type;
  page[1] = 0x01;
  PutU32(&page[4], owner);
  PutU32(&page[12], prev);
  PutU32(&page[16], next);
  PutU32(&page[20], content.tail);
  size_t at = kEntriesStart;
  for (const Bytes& e : content.entries) {
    std::copy(e.begin(), e.end(), page.begin() + long(at));
    at += e.size();
    const size_t bit = at - kEntriesStart;
    page[kBitmapStart + bit / 8] |= uint8_t(1u << (bit % 8));
  }
  PutU16(&page[2], uint32_t(kPageSize - at));
  file->Write(number, page.data());
}

// Packs the entries of one level into pages. A node entry is the greatest leaf entry of its child
// followed by the child's page number.
std::vector<PageContent> Pack(const std::vector<Bytes>& items, bool node) {
  std::vector<PageContent> pages(1);
  size_t used = 0;
  for (const Bytes& entry : items) {
    if (!pages.back().entries.empty() && kEntriesStart + used + entry.size() > kPageSize) {
      pages.emplace_back();
      used = 0;
    }
    pages.back().entries.push_back(entry);
    pages.back().last.assign(entry.begin(), entry.end() - (node ? 4 : 0));
    used += entry.size();
  }
  if (node) {
    // The last child of each node is referenced by the tail field only.
    for (PageContent& p : pages) {
      if (p.entries.size() < 2) continue;
      const Bytes& lastEntry = p.entries.back();
      p.tail = uint32_t(lastEntry[lastEntry.size() - 4]) << 24 | uint32_t(lastEntry[lastEntry.size() - 3]) << 16 |
               uint32_t(lastEntry[lastEntry.size() - 2]) << 8 | lastEntry[lastEntry.size() - 1];
      p.entries.pop_back();
    }
  }
  return pages;
}

}  // namespace

WrittenIndex WriteIndex(PageFile* file, uint32_t owner, std::vector<IndexEntry> entries) {
  // The byte order of leaf entries: NULL first, then keys as unsigned after flipping the sign bit,
  // then row pointers.
  auto order = [](const IndexEntry& e) {
    return std::pair<uint64_t, uint32_t>(e.key ? (uint64_t(uint32_t(*e.key) ^ 0x80000000u) + 1) : 0, e.row);
  };
  std::sort(entries.begin(), entries.end(),
            [&](const IndexEntry& a, const IndexEntry& b) { return order(a) < order(b); });
  WrittenIndex written;
  written.entries = uint32_t(entries.size());
  std::vector<Bytes> items;
  items.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    items.push_back(LeafEntry(entries[i]));
    if (i == 0 || order(entries[i]).first != order(entries[i - 1]).first) ++written.distinctKeys;
  }
  entries = {};
  bool node = false;
  for (;;) {
    std::vector<PageContent> level = Pack(items, node);
    std::vector<uint32_t> numbers;
    for (size_t i = 0; i < level.size(); ++i) numbers.push_back(file->Allocate());
    for (size_t i = 0; i < level.size(); ++i)
      WritePage(file, node ? kNode : kLeaf, owner, numbers[i], i > 0 ? numbers[i - 1] : 0,
                i + 1 < level.size() ? numbers[i + 1] : 0, level[i]);
    written.pages.insert(written.pages.end(), numbers.begin(), numbers.end());
    if (level.size() == 1) {
      written.root = numbers[0];
      return written;
    }
    items.clear();
    for (size_t i = 0; i < level.size(); ++i) {
      Bytes entry = level[i].last;
      entry.resize(entry.size() + 4);
      PutU32Big(&entry[entry.size() - 4], numbers[i]);
      items.push_back(std::move(entry));
    }
    node = true;
  }
}

}  // namespace veld::mkcatalog
