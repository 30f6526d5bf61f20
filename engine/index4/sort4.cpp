// The index build's sort: entries carved from memory blocks, quicksorted, spilled as sorted spools
// to a temporary file when the memory limit is reached, and merged back in order.
#include "engine/code4/error4suspend.h"
#include "engine/index4/sort4.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/index4/cdx4format.h"
#include "engine/index4/cdx4node.h"
#include "engine/code4/error4loc.h"

namespace {

constexpr unsigned kDefaultPool = 61440;
constexpr unsigned kBlockLink = 8;
constexpr unsigned kMinPointers = 256;
constexpr unsigned kSpoolReadBuffer = 16384;

}  // namespace

struct SORT4BLOCK {
  SORT4BLOCK* next;  // the 8-byte link at the head of each block
};

// Merge state of one spool: its file range and a read buffer of whole entries.
struct SORT4SPOOL {
  uint64_t pos;        // next file position to read
  uint64_t end;        // end of the spool in the file
  uint8_t* buffer;
  unsigned bufferLen;  // bytes valid
  unsigned offset;     // current entry within the buffer
};


namespace {

inline int cmp(const uint8_t* a, const uint8_t* b, unsigned n) { return cdx4bytesCompare(a, b, n); }

unsigned poolSize(const SORT4* s) { return s->c4->memSizeSortPool ? s->c4->memSizeSortPool : kDefaultPool; }

// Without a single entry block (the memory limit or the system refused the first one) the unused
// tail of the pointer array holds the entries: its first n slots stay pointers and the bytes of the
// rest are carved into n entries, so the sort spools in runs of n instead of failing. False when
// not even one entry fits, or when the tail is full (the caller spools, which starts it again).
bool carveTail(SORT4* s, uint8_t** out) {
  if (!s->tailStart) {
    const size_t bytes = static_cast<size_t>(s->pointersMax) * sizeof(uint8_t*);
    const size_t n = bytes / (sizeof(uint8_t*) + s->entrySize);
    if (n == 0 || s->pointersUsed != 0) return false;
    s->pointersMax = static_cast<unsigned>(n);
    s->tailStart = reinterpret_cast<uint8_t*>(s->pointers + n);
    s->tailEnd = reinterpret_cast<uint8_t*>(s->pointers) + bytes;
  }
  s->memoryFull = 1;
  if (!s->carve) {
    s->carve = s->tailStart;
    s->carveEnd = s->tailEnd;
  }
  if (s->carve + s->entrySize > s->carveEnd) return false;
  *out = s->carve;
  s->carve += s->entrySize;
  return true;
}

// Gets room for one more entry in memory; false when the memory limit is reached. After a spool
// the existing blocks are carved again from the first one.
bool carveEntry(SORT4* s, uint8_t** out) {
  if (s->pointersUsed >= s->pointersMax) {
    if (s->memoryFull) return false;
    const size_t grown = static_cast<size_t>(s->pointersMax) * 2;
    if (s->memoryUsed + grown * sizeof(uint8_t*) > code4memSortLimit(s->c4)) {
      s->memoryFull = 1;
      return false;
    }
    auto* p = static_cast<uint8_t**>(std::realloc(s->pointers, grown * sizeof(uint8_t*)));
    if (!p) {
      s->memoryFull = 1;
      return false;
    }
    s->memoryUsed += (grown - s->pointersMax) * sizeof(uint8_t*);
    s->pointers = p;
    s->pointersMax = static_cast<unsigned>(grown);
  }
  while (s->carve + s->entrySize > s->carveEnd) {
    const unsigned pool = poolSize(s);
    SORT4BLOCK* next = s->carveBlock ? s->carveBlock->next : s->blocks;
    if (!next) {
      if (!s->memoryFull && s->memoryUsed + pool <= code4memSortLimit(s->c4))
        next = static_cast<SORT4BLOCK*>(std::malloc(pool));
      if (!next) {
        if (!s->blocks) return carveTail(s, out);
        s->memoryFull = 1;
        return false;
      }
      next->next = nullptr;
      if (s->carveBlock)
        s->carveBlock->next = next;
      else
        s->blocks = next;
      s->memoryUsed += pool;
    }
    s->carveBlock = next;
    s->carve = reinterpret_cast<uint8_t*>(next) + kBlockLink;
    s->carveEnd = reinterpret_cast<uint8_t*>(next) + pool;
  }
  *out = s->carve;
  s->carve += s->entrySize;
  return true;
}

int spoolWrite(SORT4* s) {
  CODE4* c4 = s->c4;
  if (!s->fileOpen) {
    if (file4temp(&s->file, c4, 1, 1, nullptr) != 0) {
      if (c4->errorCode < 0 && c4->errorCode != E4_CREATE) return c4->errorCode;
      error4set(c4, 0);
      return error4(c4, E4_CREATE, L4_DESC_TEMP_WORK_FILE);
    }
    s->fileOpen = 1;
    s->fileLen = 0;
  }
  sort4sortPointers(s->pointers, s->pointersUsed, s->cmpLen);
  if (s->spoolCount == s->spoolCap) {
    const unsigned cap = s->spoolCap ? s->spoolCap * 2 : 16;
    auto* st = static_cast<uint64_t*>(std::realloc(s->spoolStarts, cap * sizeof(uint64_t)));
    if (st) s->spoolStarts = st;
    auto* en = static_cast<uint64_t*>(std::realloc(s->spoolEntries, cap * sizeof(uint64_t)));
    if (en) s->spoolEntries = en;
    if (!st || !en) return error4(c4, E4_MEMORY, L4_SORT4SPOOL);
    s->spoolCap = cap;
  }
  FILE4SEQ_WRITE w;
  int rc = file4seqWriteInit(&w, &s->file, s->fileLen, s->writeBuffer, s->writeBufferSize);
  for (unsigned i = 0; rc == 0 && i < s->pointersUsed; ++i) rc = file4seqWrite(&w, s->pointers[i], s->entrySize);
  if (rc == 0) rc = file4seqWriteFlush(&w);
  if (rc != 0) return rc < 0 ? rc : error4(c4, E4_WRITE, L4_SORT4SPOOL);
  s->spoolStarts[s->spoolCount] = s->fileLen;
  s->spoolEntries[s->spoolCount] = s->pointersUsed;
  s->spoolCount++;
  s->fileLen += static_cast<uint64_t>(s->pointersUsed) * s->entrySize;
  // The entries are reused from the first block on; the memory stops growing.
  s->pointersUsed = 0;
  s->memoryFull = 1;
  s->carveBlock = nullptr;
  s->carve = s->carveEnd = nullptr;
  return 0;
}

// Refills a spool's buffer with whole entries: 0, 1 when the spool is exhausted, or an error.
int spoolFill(SORT4* s, SORT4SPOOL* sp) {
  sp->offset = 0;
  sp->bufferLen = 0;
  if (sp->pos >= sp->end) return 1;
  const uint64_t left = sp->end - sp->pos;
  const unsigned capacity = kSpoolReadBuffer / s->entrySize * s->entrySize;
  const unsigned want = static_cast<unsigned>(std::min<uint64_t>(left, capacity ? capacity : s->entrySize));
  const unsigned got = file4read(&s->file, sp->pos, sp->buffer, want);
  if (got == 0 || got % s->entrySize != 0) {
    if (s->c4->errorCode < 0) return s->c4->errorCode;
    return error4describe(s->c4, E4_READ, L4_SORT4GET, s->file.name, nullptr, nullptr);
  }
  sp->bufferLen = got;
  sp->pos += got;
  return 0;
}

const uint8_t* spoolCurrent(const SORT4SPOOL* sp) { return sp->buffer + sp->offset; }

// Places sp into the ordered list of active spools by binary insertion.
void orderInsert(SORT4* s, SORT4SPOOL* sp) {
  unsigned lo = 0, hi = s->orderCount;
  const uint8_t* e = spoolCurrent(sp);
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    if (cmp(spoolCurrent(s->order[mid]), e, s->cmpLen) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  std::memmove(s->order + lo + 1, s->order + lo, (s->orderCount - lo) * sizeof(SORT4SPOOL*));
  s->order[lo] = sp;
  s->orderCount++;
}

void splitEntry(const SORT4* s, uint8_t* e, long* recNo, void** key, void** info) {
  if (recNo) {
    const uint8_t* r = e + s->keyLen;
    *recNo = static_cast<long>((static_cast<uint32_t>(r[0]) << 24) | (static_cast<uint32_t>(r[1]) << 16) |
                               (static_cast<uint32_t>(r[2]) << 8) | r[3]);
  }
  if (key) *key = e;
  if (info) *info = e + s->keyLen + 4;
}

}  // namespace

namespace {

// An entry with its first 16 bytes loaded big-endian, so that most comparisons need no memory
// beyond the array being sorted.
struct SortItem {
  uint64_t hi, lo;
  uint8_t* p;
};

inline int itemCmp(const SortItem& x, const SortItem& y, unsigned len) {
  if (x.hi != y.hi) return x.hi < y.hi ? -1 : 1;
  if (x.lo != y.lo) return x.lo < y.lo ? -1 : 1;
  return len > 16 ? cmp(x.p + 16, y.p + 16, len - 16) : 0;
}

// Quicksort with the median of three; partitions of 8 or fewer entries by insertion sort.
template <typename T, typename Cmp>
void quickSort(T* a, size_t n, Cmp less3) {
  while (n > 8) {
    const size_t mid = n / 2;
    if (less3(a[mid], a[0]) < 0) std::swap(a[mid], a[0]);
    if (less3(a[n - 1], a[0]) < 0) std::swap(a[n - 1], a[0]);
    if (less3(a[n - 1], a[mid]) < 0) std::swap(a[n - 1], a[mid]);
    std::swap(a[0], a[mid]);
    const T pivot = a[0];
    size_t i = 1, j = n - 1;
    for (;;) {
      while (i <= j && less3(a[i], pivot) < 0) ++i;
      while (j >= i && less3(a[j], pivot) > 0) --j;
      if (i >= j) break;
      std::swap(a[i], a[j]);
      ++i;
      --j;
    }
    std::swap(a[0], a[j]);
    const size_t left = j, right = n - j - 1;
    if (left < right) {
      quickSort(a, left, less3);
      a += j + 1;
      n = right;
    } else {
      quickSort(a + j + 1, right, less3);
      n = left;
    }
  }
  for (size_t i = 1; i < n; ++i) {
    T v = a[i];
    size_t j = i;
    while (j > 0 && less3(a[j - 1], v) > 0) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = v;
  }
}

}  // namespace

namespace {

void fillItems(SortItem* items, uint8_t* const* p, size_t n, unsigned len) {
  for (size_t i = 0; i < n; ++i) {
    items[i].hi = cdx4get64be(p[i], len);
    items[i].lo = len > 8 ? cdx4get64be(p[i] + 8, len - 8) : 0;
    items[i].p = p[i];
  }
}

// Sorts by hi alone, keeping the order of equal ones (least significant byte first): the order by
// (hi, lo) when lo already ascends. False, with nothing changed, when that is not so or no room.
bool radixSortByHi(SortItem* items, size_t n) {
  for (size_t i = 1; i < n; ++i)
    if (items[i].lo < items[i - 1].lo) return false;
  std::unique_ptr<SortItem[]> spare(new (std::nothrow) SortItem[n]);
  if (!spare) return false;
  size_t count[8][256] = {};
  for (size_t i = 0; i < n; ++i)
    for (int d = 0; d < 8; ++d) ++count[d][(items[i].hi >> (8 * d)) & 255];
  SortItem* from = items;
  SortItem* to = spare.get();
  for (int d = 0; d < 8; ++d) {
    size_t* c = count[d];
    if (c[(items[0].hi >> (8 * d)) & 255] == n) continue;  // one value of this byte throughout
    size_t at = 0;
    for (int v = 0; v < 256; ++v) {
      const size_t k = c[v];
      c[v] = at;
      at += k;
    }
    for (size_t i = 0; i < n; ++i) to[c[(from[i].hi >> (8 * d)) & 255]++] = from[i];
    std::swap(from, to);
  }
  if (from != items) std::memcpy(static_cast<void*>(items), from, n * sizeof(SortItem));
  return true;
}

void sortItems(SortItem* items, size_t n, unsigned len) {
  auto less3 = [len](const SortItem& a, const SortItem& b) { return itemCmp(a, b, len); };
  // Keys supplied in record order are often in order already (identifiers, folders added in turn):
  // one look over them spares the sort.
  size_t sorted = 1;
  while (sorted < n && less3(items[sorted - 1], items[sorted]) <= 0) ++sorted;
  if (sorted == n) return;
  // Many entries compared whole by their prefix and put with ascending record numbers (which end
  // the compared bytes, in lo): sorting by hi while keeping that order is cheaper than comparing.
  if (len <= 16 && n >= 4096 && radixSortByHi(items, n)) return;
  quickSort(items, n, less3);
}

}  // namespace

namespace {

// Frees the merge state and closes (removing) the spool file, even after a failure: the error
// stays as it was.
int releaseSpools(SORT4* s) {
  if (s->spools)
    for (unsigned i = 0; i < s->spoolCount; ++i) std::free(s->spools[i].buffer);
  std::free(s->spools);
  std::free(s->order);
  s->spools = nullptr;
  s->order = nullptr;
  s->spoolCount = s->orderCount = 0;
  int rc = 0;
  if (s->fileOpen) {
    ERROR4SUSPEND suspend(s->c4, ERROR4SUSPEND::keepFirstError);
    rc = file4close(&s->file);
    s->fileOpen = 0;
  }
  return rc;
}

}  // namespace

void sort4sortPointers(uint8_t** p, size_t n, unsigned len) {
  auto* items = static_cast<SortItem*>(std::malloc(n * sizeof(SortItem)));
  if (!items) {
    // No room for the prefixes: compare through the pointers.
    quickSort(p, n, [len](const uint8_t* a, const uint8_t* b) { return cmp(a, b, len); });
    return;
  }
  fillItems(items, p, n, len);
  sortItems(items, n, len);
  for (size_t i = 0; i < n; ++i) p[i] = items[i].p;
  std::free(items);
}

int sort4init(SORT4* s, CODE4* c4, unsigned keyLen, unsigned infoLen) {
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->c4 = c4;
  if (c4->errorCode < 0) return -1;
  s->keyLen = keyLen;
  s->infoLen = infoLen;
  s->cmpLen = keyLen + 4;
  s->entrySize = keyLen + 4 + infoLen;
  unsigned slots = poolSize(s) / 4;
  while (slots >= kMinPointers) {
    s->pointers = static_cast<uint8_t**>(std::malloc(slots * sizeof(uint8_t*)));
    if (s->pointers) break;
    slots /= 2;
  }
  if (!s->pointers) return error4(c4, E4_MEMORY, L4_SORT4INIT);
  s->pointersMax = slots;
  s->memoryUsed = slots * sizeof(uint8_t*);
  s->writeBufferSize = c4->memSizeSortBuffer ? c4->memSizeSortBuffer : 32768;
  s->writeBuffer = static_cast<uint8_t*>(std::malloc(s->writeBufferSize));
  s->out = static_cast<uint8_t*>(std::malloc(s->entrySize + 16));
  if (!s->writeBuffer) {
    sort4free(s);
    return error4(c4, E4_MEMORY, L4_SORT4INIT);
  }
  return 0;
}

int sort4put(SORT4* s, long recNo, const void* key, const void* info) {
  uint8_t* e = nullptr;
  if (!carveEntry(s, &e)) {
    if (s->pointersUsed == 0) return error4(s->c4, E4_MEMORY, L4_SORT4PUT);
    const int rc = spoolWrite(s);
    if (rc < 0) return rc;
    if (!carveEntry(s, &e)) return error4(s->c4, E4_MEMORY, L4_SORT4PUT);
  }
  std::memcpy(e, key, s->keyLen);
  const uint32_t r = static_cast<uint32_t>(recNo);
  e[s->keyLen] = static_cast<uint8_t>(r >> 24);
  e[s->keyLen + 1] = static_cast<uint8_t>(r >> 16);
  e[s->keyLen + 2] = static_cast<uint8_t>(r >> 8);
  e[s->keyLen + 3] = static_cast<uint8_t>(r);
  if (s->infoLen) std::memcpy(e + s->keyLen + 4, info, s->infoLen);
  s->pointers[s->pointersUsed++] = e;
  return 0;
}

int sort4getInit(SORT4* s) {
  s->getReady = 1;
  s->getPos = 0;
  if (s->spoolCount == 0) {
    if (s->itemsCap < s->pointersUsed) {
      std::free(s->items);
      s->items = std::malloc(s->pointersUsed * sizeof(SortItem));
      s->itemsCap = s->items ? s->pointersUsed : 0;
    }
    if (!s->items || !s->out) {
      sort4sortPointers(s->pointers, s->pointersUsed, s->cmpLen);
      return 0;
    }
    auto* items = static_cast<SortItem*>(s->items);
    fillItems(items, s->pointers, s->pointersUsed, s->cmpLen);
    sortItems(items, s->pointersUsed, s->cmpLen);
    return 0;
  }
  if (s->pointersUsed) {
    const int rc = spoolWrite(s);
    if (rc < 0) return rc;
  }
  // The entry memory is no longer needed: release it before the read buffers are taken.
  while (s->blocks) {
    SORT4BLOCK* next = s->blocks->next;
    std::free(s->blocks);
    s->blocks = next;
    s->memoryUsed -= poolSize(s);
  }
  s->carveBlock = nullptr;
  s->carve = s->carveEnd = nullptr;
  s->spools = static_cast<SORT4SPOOL*>(std::calloc(s->spoolCount, sizeof(SORT4SPOOL)));
  s->order = static_cast<SORT4SPOOL**>(std::calloc(s->spoolCount, sizeof(SORT4SPOOL*)));
  if (!s->spools || !s->order) return error4(s->c4, E4_MEMORY, L4_SORT4GET);
  const unsigned bufSize = std::max(kSpoolReadBuffer / s->entrySize, 1u) * s->entrySize;
  for (unsigned i = 0; i < s->spoolCount; ++i) {
    SORT4SPOOL* sp = &s->spools[i];
    sp->pos = s->spoolStarts[i];
    sp->end = sp->pos + s->spoolEntries[i] * s->entrySize;
    sp->buffer = static_cast<uint8_t*>(std::malloc(bufSize));
    if (!sp->buffer) return error4(s->c4, E4_MEMORY, L4_SORT4GET);
    const int rc = spoolFill(s, sp);
    if (rc < 0) return rc;
    if (rc == 0) orderInsert(s, sp);
  }
  return 0;
}

int sort4get(SORT4* s, long* recNo, void** key, void** info) {
  if (!s->getReady) {
    const int rc = sort4getInit(s);
    if (rc < 0) return rc;
  }
  if (s->spoolCount == 0) {
    if (s->getPos >= s->pointersUsed) return 1;
    if (!s->items || s->itemsCap < s->pointersUsed || !s->out) {
      splitEntry(s, s->pointers[s->getPos++], recNo, key, info);
      return 0;
    }
    const SortItem* items = static_cast<const SortItem*>(s->items);
    const SortItem& it = items[s->getPos++];
    if (s->cmpLen > 16 || s->infoLen) {
      // Sorted entries lie all over memory: the ones a few calls ahead are asked for now.
      if (s->getPos + 8 < s->pointersUsed) __builtin_prefetch(items[s->getPos + 8].p);
      splitEntry(s, it.p, recNo, key, info);
      return 0;
    }
    // The whole entry is in the item: no need to touch the entry's memory.
    uint8_t buf[16];
    cdx4put64be(buf, it.hi);
    cdx4put64be(buf + 8, it.lo);
    std::memcpy(s->out, buf, s->cmpLen);
    splitEntry(s, s->out, recNo, key, info);
    return 0;
  }
  // The entry returned last time is advanced now, so that its pointer stayed valid until this call.
  if (s->getPos) {
    SORT4SPOOL* sp = s->order[0];
    std::memmove(s->order, s->order + 1, (s->orderCount - 1) * sizeof(SORT4SPOOL*));
    s->orderCount--;
    sp->offset += s->entrySize;
    int rc = 0;
    if (sp->offset >= sp->bufferLen) rc = spoolFill(s, sp);
    if (rc < 0) return rc;
    if (rc == 0) orderInsert(s, sp);
  }
  if (s->orderCount == 0) return 1;
  s->getPos = 1;
  splitEntry(s, s->order[0]->buffer + s->order[0]->offset, recNo, key, info);
  return 0;
}

int sort4free(SORT4* s) {
  while (s->blocks) {
    SORT4BLOCK* next = s->blocks->next;
    std::free(s->blocks);
    s->blocks = next;
  }
  const int rc = releaseSpools(s);
  std::free(s->pointers);
  std::free(s->writeBuffer);
  std::free(s->spoolStarts);
  std::free(s->spoolEntries);
  std::free(s->items);
  std::free(s->out);
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  return rc;
}

int sort4reset(SORT4* s, unsigned keyLen, unsigned infoLen) {
  // Spool state goes; memory blocks, pointers and item arrays stay.
  const int rc = releaseSpools(s);
  s->fileLen = 0;
  s->pointersUsed = 0;
  s->carveBlock = nullptr;
  s->carve = s->carveEnd = nullptr;
  s->memoryFull = 0;
  if (s->tailStart) {  // the tail's geometry depends on the entry size: the whole array is pointers again
    s->pointersMax = static_cast<unsigned>((s->tailEnd - reinterpret_cast<uint8_t*>(s->pointers)) / sizeof(uint8_t*));
    s->tailStart = s->tailEnd = nullptr;
  }
  s->getPos = 0;
  s->getReady = 0;
  s->keyLen = keyLen;
  s->infoLen = infoLen;
  s->cmpLen = keyLen + 4;
  s->entrySize = keyLen + 4 + infoLen;
  std::free(s->out);
  s->out = static_cast<uint8_t*>(std::malloc(s->entrySize + 16));
  return rc;
}
