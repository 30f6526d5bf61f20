// The block cache: lookup through the hash, loading runs of missing blocks with one system read,
// write buffering with dirty blocks, reuse through the five ageing lists, and writing out a file's
// dirty blocks in position order with contiguous blocks joined into one write.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/file4/file4behind.h"
#include "engine/file4/file4layer.h"

namespace {

constexpr unsigned kMask = kCacheBlockSize - 1;
// A slab is one large page of blocks.
constexpr size_t kSlabBlocks = veld::platform::kLargePage / kCacheBlockSize;

FILE4CACHE& cacheOf(FILE4* f) { return f->c4->fileLayer->cache; }

size_t bucket(const FILE4CACHE& c, FILE4* f, uint64_t pos) {
  return static_cast<size_t>((f->buffers->hashStart + pos) >> kCacheBlockShift) & c.hashMask;
}

FILE4BLOCK* lookup(FILE4CACHE& c, FILE4* f, uint64_t pos) {
  for (FILE4BLOCK* b = c.hash[bucket(c, f, pos)]; b; b = b->hashNext)
    if (b->pos == pos && b->file == f) return b;
  return nullptr;
}

void ageUnlink(FILE4BLOCK* b) {
  b->agePrev->ageNext = b->ageNext;
  b->ageNext->agePrev = b->agePrev;
}

void agePushFront(FILE4BLOCK* list, FILE4BLOCK* b) {
  b->ageNext = list->ageNext;
  b->agePrev = list;
  list->ageNext->agePrev = b;
  list->ageNext = b;
}

void toListZero(FILE4CACHE& c, FILE4BLOCK* b) {
  agePushFront(&c.age[0], b);
  b->inListZero = c.passes;
  b->spare = false;
}

// A block already in list 0 is left in place: relinking it would touch two more blocks' links,
// which a random read pays for in cache misses.
void touch(FILE4CACHE& c, FILE4BLOCK* b) {
  if (b->inListZero == c.passes) return;
  ageUnlink(b);
  toListZero(c, b);
}

bool ageEmpty(const FILE4BLOCK* list) { return list->ageNext == list; }

// One ageing pass: every list moves one down, the blocks of list k going in front of list k+1's.
void agePass(FILE4CACHE& c) {
  for (int k = kCacheAgeLists - 2; k >= 0; --k) {
    FILE4BLOCK* src = &c.age[k];
    FILE4BLOCK* dst = &c.age[k + 1];
    if (ageEmpty(src)) continue;
    FILE4BLOCK* first = src->ageNext;
    FILE4BLOCK* last = src->agePrev;
    last->ageNext = dst->ageNext;
    dst->ageNext->agePrev = last;
    dst->ageNext = first;
    first->agePrev = dst;
    src->ageNext = src->agePrev = src;
  }
  ++c.passes;
}

void hashRemove(FILE4CACHE& c, FILE4BLOCK* b) {
  FILE4BLOCK** link = &c.hash[bucket(c, b->file, b->pos)];
  while (*link != b) link = &(*link)->hashNext;
  *link = b->hashNext;
  b->hashNext = nullptr;
}

void fileUnlink(FILE4BLOCK* b) {
  if (b->filePrev)
    b->filePrev->fileNext = b->fileNext;
  else
    b->file->buffers->blocks = b->fileNext;
  if (b->fileNext) b->fileNext->filePrev = b->filePrev;
  b->fileNext = b->filePrev = nullptr;
}

// Takes a block out of use and onto the free list.
void release(FILE4CACHE& c, FILE4BLOCK* b) {
  hashRemove(c, b);
  fileUnlink(b);
  ageUnlink(b);
  b->file = nullptr;
  b->dirty = false;
  b->len = 0;
  b->hashNext = c.freeList;
  c.freeList = b;
  --c.usedBlocks;
}

int writeBlock(FILE4BLOCK* b) {
  FILE4* f = b->file;
  if (!f->onDisk) {
    const int rc = file4materialize(f);
    if (rc < 0) return rc;
  }
  if (b->len && file4writeDirect(f, b->pos, b->data, b->len) < 0) return E4_WRITE;
  b->dirty = false;
  return 0;
}

bool grow(FILE4CACHE& c) {
  const size_t n = std::min(kSlabBlocks, c.maxBlocks - (c.usedBlocks + 0));
  if (n == 0) return false;
  veld::platform::LargeRegion data(n * kCacheBlockSize);
  std::unique_ptr<FILE4BLOCK[]> blocks(new (std::nothrow) FILE4BLOCK[n]);
  if (!data || !blocks) return false;
  // Pushed from the last so that blocks are handed out in address order: blocks taken one after
  // the other for a growing file then lie side by side and go out in one write at the flush.
  for (size_t i = n; i-- > 0;) {
    blocks[i].data = data.get() + i * kCacheBlockSize;
    blocks[i].hashNext = c.freeList;
    c.freeList = &blocks[i];
  }
  c.slabs.push_back(std::move(data));
  c.descriptorSlabs.push_back(std::move(blocks));
  return true;
}

// A block for (f, pos), zero-filled, in the hash, the file's list and the front of list 0. Null when
// no memory could be had or a block to reuse could not be written out (*rc says which).
FILE4BLOCK* allocate(FILE4CACHE& c, FILE4* f, uint64_t pos, int* rc) {
  *rc = 0;
  // A spare block is taken before the cache grows.
  FILE4BLOCK* oldest = &c.age[kCacheAgeLists - 1];
  if (!c.freeList && oldest->agePrev != oldest && oldest->agePrev->spare) release(c, oldest->agePrev);
  if (!c.freeList && (c.usedBlocks >= c.maxBlocks || !grow(c))) {
    if (c.usedBlocks == 0) {
      *rc = E4_MEMORY;
      return nullptr;
    }
    while (ageEmpty(&c.age[kCacheAgeLists - 1])) agePass(c);
    FILE4BLOCK* victim = c.age[kCacheAgeLists - 1].agePrev;
    if (victim->dirty && (*rc = writeBlock(victim)) < 0) return nullptr;
    release(c, victim);
  }
  FILE4BLOCK* b = c.freeList;
  c.freeList = b->hashNext;
  ++c.usedBlocks;
  b->file = f;
  b->pos = pos;
  b->len = 0;
  b->dirty = false;
  ++b->writes;
  std::memset(b->data, 0, kCacheBlockSize);
  FILE4BLOCK*& head = c.hash[bucket(c, f, pos)];
  b->hashNext = head;
  head = b;
  b->filePrev = nullptr;
  b->fileNext = f->buffers->blocks;
  if (b->fileNext) b->fileNext->filePrev = b;
  f->buffers->blocks = b;
  toListZero(c, b);
  return b;
}

// One block's share of a transfer: the block's position, the offset in it and the byte count.
struct BlockPart {
  uint64_t blockPos;
  unsigned offset, n;
};

BlockPart blockPart(uint64_t pos, unsigned done, unsigned len) {
  const uint64_t at = pos + done;
  const uint64_t blockPos = at & ~static_cast<uint64_t>(kMask);
  const unsigned offset = static_cast<unsigned>(at - blockPos);
  return {blockPos, offset, std::min(len - done, kCacheBlockSize - offset)};
}

// The length below which the cache's view of f holds data, when writes stay buffered.
uint64_t bufferedLength(FILE4* f) {
  return f->bufferWrites && f->cachedLength != kFile4LenUnknown ? f->cachedLength : ~0ull;
}

// Turns got bytes of a run read from the file at pos into blocks, skipping blocks already cached
// (they are as new or newer). Returns the block at pos, or null past the end or on failure (*rc).
FILE4BLOCK* placeRun(FILE4CACHE& c, FILE4* f, uint64_t pos, const char* src, unsigned got, unsigned count, int* rc) {
  *rc = 0;
  // Bytes past a buffered length are not the file's any more (the length was cut in the cache).
  const uint64_t limit = bufferedLength(f);
  if (limit <= pos)
    got = 0;
  else if (pos + got > limit)
    got = static_cast<unsigned>(limit - pos);
  // Only blocks that hold bytes are kept (past the end there is nothing to cache). An end seen
  // inside the run is remembered so that the block holding it can grow with later writes; a run
  // that starts past the end says nothing about where the end is.
  if (got < count * kCacheBlockSize) {
    if (got > 0) f->buffers->cacheEnd = pos + got;
    count = (got + kCacheBlockSize - 1) / kCacheBlockSize;
  }
  FILE4BLOCK* first = nullptr;
  // The first block is placed last so that it is the newest and cannot be reused by the others.
  for (unsigned i = count; i-- > 0;) {
    if (FILE4BLOCK* cached = lookup(c, f, pos + i * kCacheBlockSize)) {
      first = cached;
      continue;
    }
    FILE4BLOCK* b = allocate(c, f, pos + i * kCacheBlockSize, rc);
    if (!b) return nullptr;
    const unsigned from = i * kCacheBlockSize;
    b->len = std::min(kCacheBlockSize, got - from);
    std::memcpy(b->data, src + from, b->len);
    first = b;
  }
  return first;
}

constexpr unsigned kReadAheadSize = 64u * 1024u;

// Asks the read-ahead thread for the run at `at` into the file's read-ahead buffer.
void requestReadAhead(FILE4* f, uint64_t at) {
  FILE4LAYER* layer = f->c4->fileLayer;
  FILE4BUFFERS* b = f->buffers;
  FILE4QUEUED& q = b->readAhead;
  const int state = q.state.load();
  if (!layer->reader || !f->onDisk || state == Q4_QUEUED || state == Q4_BUSY || bufferedLength(f) <= at) return;
  if (!b->readAheadBuffer) {
    b->readAheadBuffer.reset(new (std::nothrow) char[kReadAheadSize]);
    if (!b->readAheadBuffer) return;
    if (!file4watchAdd(f, &q)) {
      b->readAheadBuffer.reset();
      return;
    }
    b->readAheadSize = kReadAheadSize;
  }
  q.pos = at;
  q.len = kReadAheadSize;
  q.data = b->readAheadBuffer.get();
  file4queueRead(f, &q);
}

// Moves a filled read-ahead run that covers pos into the cache; the block at pos or null.
FILE4BLOCK* fromReadAhead(FILE4CACHE& c, FILE4* f, uint64_t pos, int* rc) {
  *rc = 0;
  FILE4QUEUED& q = f->buffers->readAhead;
  if (q.state.load() == Q4_IDLE || pos < q.pos || pos >= q.pos + q.len) return nullptr;
  file4queueWait(&q);
  // A short run met the file's end as it was then; a write since may have moved the end, so only
  // a full run is trusted.
  const bool usable = q.state.load() == Q4_DONE && !q.stale.load() && q.result == static_cast<int>(q.len);
  q.state.store(Q4_IDLE);
  if (!usable) return nullptr;
  placeRun(c, f, q.pos, q.data, q.len, q.len / kCacheBlockSize, rc);
  requestReadAhead(f, q.pos + q.len);  // the reader keeps going forward
  return lookup(c, f, pos);
}

// Loads the block at pos with the missing blocks after it, up to end, in one system read (or
// from the read-ahead buffer). A miss right after the previous one starts reading ahead.
FILE4BLOCK* load(FILE4CACHE& c, FILE4* f, uint64_t pos, uint64_t end, int* rc) {
  if (FILE4BLOCK* b = fromReadAhead(c, f, pos, rc)) return b;
  if (*rc < 0) return nullptr;
  unsigned count = 1;
  while (count * kCacheBlockSize < kCacheScratch && pos + count * kCacheBlockSize < end &&
         !lookup(c, f, pos + count * kCacheBlockSize))
    ++count;
  unsigned got = 0;
  *rc = 0;
  if (f->onDisk && f->handle) {
    if (file4readDirect(f, pos, c.scratch.get(), count * kCacheBlockSize, &got) < 0) {
      *rc = E4_READ;
      return nullptr;
    }
  }
  const bool sequential = pos == f->buffers->lastLoadEnd;
  f->buffers->lastLoadEnd = pos + count * kCacheBlockSize;
  if (sequential && got == count * kCacheBlockSize) requestReadAhead(f, f->buffers->lastLoadEnd);
  return placeRun(c, f, pos, c.scratch.get(), got, count, rc);
}

void setUp(FILE4CACHE& c) {
  if (c.setUp) return;
  c.maxBlocks = static_cast<size_t>(std::max(c.budget, kCacheBudgetMin) / kCacheBlockSize);
  size_t size = 1;
  while (size < c.maxBlocks) size <<= 1;
  c.hash.assign(size, nullptr);
  c.hashMask = size - 1;
  for (FILE4BLOCK& list : c.age) list.ageNext = list.agePrev = &list;
  c.scratch.reset(new char[kCacheScratch]);
  c.flushList.reserve(256);
  c.setUp = true;
  c.budgetFixed = true;
}

}  // namespace

int file4cacheStart(FILE4* f, int kind) {
  FILE4CACHE& c = cacheOf(f);
  setUp(c);
  if (!f->buffered) {
    f->buffers->hashStart = c.nextHashStart;
    c.nextHashStart += 0x9E3779B1u;  // spreads the files over the table
  }
  f->buffered = 1;
  f->bufferKind = kind;
  f->bufferWrites = f->writeOptimize == 1 && f->accessMode == OPEN4_DENY_RW ? 1 : 0;
  if (f->onDisk) f->cachedLength = kFile4LenUnknown;
  return 0;
}

int file4cacheEnd(FILE4* f, bool write) {
  if (!f->buffered) return 0;
  const int rc = write ? file4cacheFlush(f) : 0;
  file4behindEnd(f);
  FILE4CACHE& c = cacheOf(f);
  while (FILE4BLOCK* b = f->buffers->blocks) release(c, b);
  f->buffers->behind.reset();
  f->buffers->cacheEnd = ~0ull;
  f->buffered = 0;
  f->bufferWrites = 0;
  f->cachedLength = kFile4LenUnknown;
  return rc;
}

int file4cacheRead(FILE4* f, uint64_t pos, void* buf, unsigned len, unsigned* got) {
  FILE4CACHE& c = cacheOf(f);
  char* out = static_cast<char*>(buf);
  const uint64_t end = pos + len;
  const uint64_t limit = bufferedLength(f);
  unsigned copied = 0;
  while (copied < len) {
    const uint64_t at = pos + copied;
    const uint64_t blockPos = at & ~static_cast<uint64_t>(kMask);
    const unsigned offset = static_cast<unsigned>(at - blockPos);
    FILE4BLOCK* b = lookup(c, f, blockPos);
    if (b) {
      touch(c, b);
    } else {
      int rc = 0;
      b = load(c, f, blockPos, end, &rc);
      if (!b && rc == 0) {
        // Past the end, unless writes kept in memory reach further (they read as zeros).
        if (limit == ~0ull || limit <= at) break;
        const unsigned n = static_cast<unsigned>(std::min<uint64_t>({len - copied, limit - at, kCacheBlockSize - offset}));
        std::memset(out + copied, 0, n);
        copied += n;
        continue;
      }
      if (!b) {
        *got = copied;
        return E4_READ;
      }
    }
    unsigned valid = b->len;
    // With writes buffered, bytes up to the cached length read as zeros where nothing was written.
    if (limit != ~0ull && limit > blockPos) valid = std::max<unsigned>(valid, static_cast<unsigned>(std::min<uint64_t>(kCacheBlockSize, limit - blockPos)));
    if (offset >= valid) break;
    const unsigned n = std::min(len - copied, valid - offset);
    std::memcpy(out + copied, b->data + offset, n);
    copied += n;
    if (valid < kCacheBlockSize) break;
  }
  *got = copied;
  return 0;
}

unsigned file4cacheHeldFront(FILE4* f, uint64_t pos, unsigned len) {
  FILE4CACHE& c = cacheOf(f);
  const uint64_t end = pos + len;
  uint64_t at = pos & ~static_cast<uint64_t>(kMask);
  while (at < end && lookup(c, f, at)) at += kCacheBlockSize;
  const unsigned front = at <= pos ? 0 : static_cast<unsigned>(std::min(at, end) - pos);
  for (; at < end; at += kCacheBlockSize)
    if (lookup(c, f, at)) return len;
  return front;
}

int file4cacheWrite(FILE4* f, uint64_t pos, const void* data, unsigned len) {
  FILE4CACHE& c = cacheOf(f);
  if (f->cachedLength == kFile4LenUnknown) {
    uint64_t len64 = 0;
    if (f->onDisk && f->handle && f->handle->length(&len64) != veld::platform::SysError::ok) return E4_WRITE;
    f->cachedLength = len64;
  }
  const char* in = static_cast<const char*>(data);
  const uint64_t end = pos + len;
  unsigned done = 0;
  while (done < len) {
    const auto [blockPos, offset, n] = blockPart(pos, done, len);
    FILE4BLOCK* b = lookup(c, f, blockPos);
    int rc = 0;
    if (b) {
      touch(c, b);
    } else if (blockPos < f->cachedLength && !(offset == 0 && n == kCacheBlockSize)) {
      b = load(c, f, blockPos, blockPos + kCacheBlockSize, &rc);  // part of the block keeps its bytes
      if (!b && rc == 0) b = allocate(c, f, blockPos, &rc);
    } else {
      b = allocate(c, f, blockPos, &rc);
      // A write growing the file into a new block leaves the one before it behind.
      if (b && blockPos >= f->cachedLength && blockPos > 0 && file4behindAllowed(f)) {
        FILE4BLOCK* before = lookup(c, f, blockPos - kCacheBlockSize);
        if (before && before->dirty) file4behindLeft(f, before);
      }
    }
    if (!b) return E4_WRITE;
    ++b->writes;
    std::memcpy(b->data + offset, in + done, n);
    b->len = std::max(b->len, offset + n);
    b->dirty = true;
    done += n;
  }
  f->cachedLength = std::max(f->cachedLength, end);
  return 0;
}

void file4cacheUpdate(FILE4* f, uint64_t pos, const void* data, unsigned len) {
  FILE4CACHE& c = cacheOf(f);
  // A write past the known end makes the block that held the end valid further on.
  uint64_t& knownEnd = f->buffers->cacheEnd;
  if (knownEnd != ~0ull && pos + len > knownEnd) {
    if (FILE4BLOCK* b = lookup(c, f, knownEnd & ~static_cast<uint64_t>(kMask)))
      b->len = static_cast<unsigned>(std::min<uint64_t>(kCacheBlockSize, pos + len - b->pos));
    knownEnd = pos + len;
  }
  const char* in = static_cast<const char*>(data);
  unsigned done = 0;
  while (done < len) {
    const auto [blockPos, offset, n] = blockPart(pos, done, len);
    if (FILE4BLOCK* b = lookup(c, f, blockPos)) {
      ++b->writes;
      std::memcpy(b->data + offset, in + done, n);
      b->len = std::max(b->len, offset + n);
    }
    done += n;
  }
}

int file4cacheFlush(FILE4* f) {
  if (!f->buffered) return 0;
  file4behindEnd(f);
  FILE4CACHE& c = cacheOf(f);
  std::vector<FILE4BLOCK*>& dirty = c.flushList;
  dirty.clear();
  for (FILE4BLOCK* b = f->buffers->blocks; b; b = b->fileNext)
    if (b->dirty) dirty.push_back(b);
  const bool setLength = f->bufferWrites && f->cachedLength != kFile4LenUnknown;
  if (dirty.empty() && !setLength) return 0;
  if (!f->onDisk) {
    const int rc = file4materialize(f);
    if (rc < 0) return rc;
  }
  std::sort(dirty.begin(), dirty.end(), [](const FILE4BLOCK* a, const FILE4BLOCK* b) { return a->pos < b->pos; });
  // A block followed by the next one goes out whole: past its length it holds zeros, which is
  // what the file holds there once the bytes after it are written.
  auto adjacent = [&](size_t k) { return dirty[k]->pos == dirty[k - 1]->pos + kCacheBlockSize; };
  for (size_t i = 0; i < dirty.size();) {
    // Blocks adjacent in the file and in memory go out as one write from where they are.
    size_t j = i + 1;
    while (j < dirty.size() && j - i < kSlabBlocks && adjacent(j) && dirty[j]->data == dirty[j - 1]->data + kCacheBlockSize)
      ++j;
    unsigned total = static_cast<unsigned>(j - i - 1) * kCacheBlockSize + dirty[j - 1]->len;
    if (j - i > 1) {
      if (file4writeDirect(f, dirty[i]->pos, dirty[i]->data, total) < 0) return E4_WRITE;
      for (size_t k = i; k < j; ++k) dirty[k]->dirty = false;
      i = j;
      continue;
    }
    // Else runs of adjacent blocks go out as one write through the scratch area.
    j = i + 1;
    while (j < dirty.size() && (j - i) * kCacheBlockSize < kCacheScratch && adjacent(j)) ++j;
    if (j - i == 1) {
      if (writeBlock(dirty[i]) < 0) return E4_WRITE;
    } else {
      total = 0;
      for (size_t k = i; k < j; ++k) {
        const unsigned n = k + 1 < j ? kCacheBlockSize : dirty[k]->len;
        std::memcpy(c.scratch.get() + total, dirty[k]->data, n);
        total += n;
      }
      if (file4writeDirect(f, dirty[i]->pos, c.scratch.get(), total) < 0) return E4_WRITE;
      for (size_t k = i; k < j; ++k) dirty[k]->dirty = false;
    }
    i = j;
  }
  if (setLength) {
    // The cached length may have been cut or stretched without the system knowing.
    uint64_t len = 0;
    std::lock_guard<veld::platform::CriticalSection> guard(*f->critical);
    if (f->handle->length(&len) != veld::platform::SysError::ok) return E4_LEN;
    if (len != f->cachedLength && f->handle->setLength(f->cachedLength) != veld::platform::SysError::ok) return E4_LEN_SET;
  }
  return 0;
}

void file4cacheDrop(FILE4* f, uint64_t pos) {
  if (!f->buffered) return;
  FILE4CACHE& c = cacheOf(f);
  f->buffers->cacheEnd = ~0ull;
  for (FILE4BLOCK* b = f->buffers->blocks; b;) {
    FILE4BLOCK* next = b->fileNext;
    if (b->pos >= pos) {
      release(c, b);
    } else if (b->pos + b->len > pos) {
      ++b->writes;
      const unsigned keep = static_cast<unsigned>(pos - b->pos);
      std::memset(b->data + keep, 0, b->len - keep);
      b->len = keep;
    }
    b = next;
  }
}

void file4cacheSpare(FILE4* f, FILE4BLOCK* b) {
  b->dirty = false;
  b->spare = true;
  b->inListZero = 0;
  ageUnlink(b);
  FILE4BLOCK* oldest = &cacheOf(f).age[kCacheAgeLists - 1];
  b->ageNext = oldest;
  b->agePrev = oldest->agePrev;
  oldest->agePrev->ageNext = b;
  oldest->agePrev = b;
}

void file4cacheRelease(FILE4CACHE* c) {
  c->hash.clear();
  c->slabs.clear();
  c->descriptorSlabs.clear();
  c->freeList = nullptr;
  c->usedBlocks = 0;
  c->scratch.reset();
  c->setUp = false;
}
