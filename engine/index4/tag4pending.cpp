// Keys held back from a tag's tree. An exclusively opened index takes the keys of its tags without
// a unique rule into a list instead of the tree; before anything reads or writes the tree (a
// descent, a flush, a check) they go in, in key order, so that each insertion finds the nodes of
// the one before it at hand instead of a cold path through a large tree.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/index4/cdx4format.h"
#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"

// Entries of keyLen key bytes followed by the record number in big-endian order, so that byte
// order is (key, record) order.
struct T4PENDING {
  std::vector<uint8_t> entries;
};

namespace {

unsigned entryLen(const TAG4* t) { return t->geom.keyLen + 4u; }

}  // namespace

bool t4defers(const TAG4* t, short unique) {
  // Only tags with a key expression (never the tag directory) of an index nobody else can read.
  return unique == 0 && code4memHeldBackKeys(t->index->c4) > 0 && t->expr != nullptr && t->index->file.accessMode == OPEN4_DENY_RW;
}

int t4pendingAdd(TAG4* t, const uint8_t* key, uint32_t rec) {
  CODE4* c4 = t->index->c4;
  if (!t->pending) {
    t->pending = new (std::nothrow) T4PENDING;
    if (!t->pending) return error4(c4, E4_MEMORY, L4_T4ADD);
  }
  std::vector<uint8_t>& e = t->pending->entries;
  const std::size_t limit = code4memHeldBackKeys(c4);
  const unsigned len = entryLen(t);
  try {
    // Doubling, but never past the limit (the list is put into the tree there).
    if (e.size() + len > e.capacity())
      e.reserve(std::max<std::size_t>(e.size() + len, std::min(std::max<std::size_t>(4096, 2 * e.capacity()), limit + len)));
    e.resize(e.size() + len);
  } catch (const std::bad_alloc&) {
    return error4(c4, E4_MEMORY, L4_T4ADD);
  }
  uint8_t* at = e.data() + e.size() - len;
  std::memcpy(at, key, t->geom.keyLen);
  cdx4put32be(at + t->geom.keyLen, rec);
  return e.size() >= limit ? t4settle(t) : 0;
}

int t4removeAdded(TAG4* t, const uint8_t* key, uint32_t rec) {
  if (t->pending && !t->pending->entries.empty()) {
    std::vector<uint8_t>& e = t->pending->entries;
    const unsigned len = entryLen(t);
    const uint8_t* last = e.data() + e.size() - len;
    if (std::memcmp(last, key, t->geom.keyLen) == 0 && cdx4get32be(last + t->geom.keyLen) == rec) {
      e.resize(e.size() - len);
      return 0;
    }
  }
  return t4remove(t, key, rec);
}

int t4settle(TAG4* t) {
  if (!t->pending || t->pending->entries.empty()) return 0;
  std::vector<uint8_t> entries;
  entries.swap(t->pending->entries);  // the insertions below descend, and must find none pending
  const unsigned len = entryLen(t);
  const std::size_t n = entries.size() / len;
  // The order: entries of up to sixteen bytes sort as one or two numbers, taken back from them for
  // the insertion; longer ones by their first sixteen bytes as two numbers, then by the rest.
  struct Item {
    uint64_t hi, lo;
    uint32_t index;
  };
  std::vector<Item> order;
  try {
    order.resize(n);
  } catch (const std::bad_alloc&) {
    t->pending->entries.swap(entries);
    return error4(t->index->c4, E4_MEMORY, L4_T4ADD);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* e = &entries[i * len];
    order[i] = Item{cdx4get64be(e, len), len > 8 ? cdx4get64be(e + 8, len - 8) : 0, static_cast<uint32_t>(i)};
  }
  if (len <= 16) {
    std::sort(order.begin(), order.end(), [](const Item& a, const Item& b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; });
  } else {
    std::sort(order.begin(), order.end(), [&](const Item& a, const Item& b) {
      if (a.hi != b.hi) return a.hi < b.hi;
      if (a.lo != b.lo) return a.lo < b.lo;
      return std::memcmp(&entries[std::size_t{a.index} * len + 16], &entries[std::size_t{b.index} * len + 16], len - 16) < 0;
    });
  }
  i4cursorsRelease(t->index);
  t->inOrder = 1;
  uint8_t bytes[16];
  T4FINGER finger;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* e = nullptr;
    if (len <= 16) {
      cdx4put64be(bytes, order[i].hi);
      cdx4put64be(bytes + 8, order[i].lo);
      e = bytes;
    } else {
      e = &entries[std::size_t{order[i].index} * len];
    }
    const int rc = t4insertKeyNext(t, &finger, e, cdx4get32be(e + t->geom.keyLen));
    if (rc < 0) {
      t->inOrder = 0;
      // All of them stay pending: a key put in twice is still one entry.
      t->pending->entries.swap(entries);
      return rc;
    }
  }
  t->inOrder = 0;
  return 0;
}

int i4settle(INDEX4* i4) {
  for (TAG4* t = i4->tags; t; t = t->next)
    if (const int rc = t4settle(t)) return rc;
  return 0;
}

void t4pendingDrop(TAG4* t) {
  delete t->pending;
  t->pending = nullptr;
}
