// The decoded-node cache of one open index: nodes read (checked and decoded) once and kept by file
// offset, written back when changed, trimmed to a byte budget between operations (never during one,
// so node pointers stay valid for a whole key insertion or removal), and node allocation from the
// free list or the end of the file.
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "engine/error4loc.h"
#include "engine/index4.h"
#include "engine/index4low.h"

namespace {

std::size_t gCacheLimit = std::size_t{16} << 20;

// One cached node; the NODE4 is the first member so that a NODE4* leads back to its entry.
struct I4CENTRY {
  NODE4 node;
  const CDX4GEOM* geom;  // geometry the node was decoded with
  int pins;
  std::size_t bytes;
  I4CENTRY* prev;  // LRU list, most recent first
  I4CENTRY* next;
};

I4CENTRY* entryOf(NODE4* n) { return reinterpret_cast<I4CENTRY*>(n); }

}  // namespace

struct I4CACHE {
  std::unordered_map<uint32_t, I4CENTRY*> map;
  I4CENTRY* head = nullptr;
  I4CENTRY* tail = nullptr;
  std::size_t bytes = 0;
};

void i4cacheLimitSet(std::size_t bytes) { gCacheLimit = bytes; }
std::size_t i4cacheLimit() { return gCacheLimit; }

namespace {

void lruUnlink(I4CACHE* c, I4CENTRY* e) {
  if (e->prev) e->prev->next = e->next;
  else c->head = e->next;
  if (e->next) e->next->prev = e->prev;
  else c->tail = e->prev;
  e->prev = e->next = nullptr;
}

void lruFront(I4CACHE* c, I4CENTRY* e) {
  e->prev = nullptr;
  e->next = c->head;
  if (c->head) c->head->prev = e;
  c->head = e;
  if (!c->tail) c->tail = e;
}

I4CENTRY* entryNew(const CDX4GEOM* g) {
  const std::size_t entries = cdx4nodeEntries(g);
  const std::size_t bytes = sizeof(I4CENTRY) + entries * cdx4stride(g);
  auto* e = static_cast<I4CENTRY*>(std::calloc(1, bytes));
  if (!e) return nullptr;
  e->geom = g;
  e->bytes = bytes;
  e->node.capacity = static_cast<int>(entries);
  e->node.ent = reinterpret_cast<uint8_t*>(e + 1);
  return e;
}

void entryForget(I4CACHE* c, I4CENTRY* e) {
  lruUnlink(c, e);
  c->map.erase(e->node.offset);
  c->bytes -= e->bytes;
  std::free(e);
}

int entryWrite(INDEX4* i4, I4CENTRY* e) {
  if (!e->node.changed) return 0;
  cdx4nodeEncode(&e->node, e->geom, i4->nodeImage);
  const uint64_t pos = static_cast<uint64_t>(e->node.offset) * i4->multiplier;
  const int rc = file4write(&i4->file, pos, i4->nodeImage, i4->nodeSize);
  if (rc < 0) return rc;
  e->node.changed = 0;
  if (pos + i4->nodeSize > i4->fileLen) i4->fileLen = pos + i4->nodeSize;
  return 0;
}

}  // namespace

int i4cacheInit(INDEX4* i4) {
  i4->cache = new (std::nothrow) I4CACHE;
  return i4->cache ? 0 : error4(i4->c4, E4_MEMORY, L4_I4OPEN);
}

void i4cacheFree(INDEX4* i4) {
  if (!i4->cache) return;
  i4nodesDrop(i4);
  // Pinned nodes too: the index is going away.
  while (i4->cache->head) entryForget(i4->cache, i4->cache->head);
  delete i4->cache;
  i4->cache = nullptr;
}

uint64_t i4nodePos(const INDEX4* i4, uint32_t stored) {
  if (stored == 0 || stored == kCdx4NoNode) return 0;
  const uint64_t pos = static_cast<uint64_t>(stored) * i4->multiplier;
  if (pos % kCdx4Block != 0 || pos < kCdx4Block) return 0;
  if (pos + i4->nodeSize > i4->eof) return 0;
  return pos;
}

int i4nodeGet(INDEX4* i4, TAG4* tag, uint32_t stored, NODE4** out) {
  *out = nullptr;
  I4CACHE* c = i4->cache;
  auto it = c->map.find(stored);
  if (it != c->map.end()) {
    I4CENTRY* e = it->second;
    // A node reached from two trees of different key lengths is a corrupt file.
    if (e->geom->keyLen != tag->geom.keyLen || e->geom->nodeSize != tag->geom.nodeSize ||
        e->geom->pad != tag->geom.pad)
      return i4corrupt(i4, L4_I4NODEREAD);
    if (c->head != e) {
      lruUnlink(c, e);
      lruFront(c, e);
    }
    *out = &e->node;
    return 0;
  }
  const uint64_t pos = i4nodePos(i4, stored);
  if (pos == 0) return i4corrupt(i4, L4_I4NODEREAD);
  int rc = file4readAll(&i4->file, pos, i4->nodeImage, i4->nodeSize);
  if (rc < 0) return rc;
  if (rc != 0) return i4corrupt(i4, L4_I4NODEREAD);
  I4CENTRY* e = entryNew(&tag->geom);
  if (!e) return error4(i4->c4, E4_MEMORY, L4_I4NODEREAD);
  if (cdx4nodeDecode(&e->node, &tag->geom, i4->nodeImage) != 0) {
    std::free(e);
    return i4corrupt(i4, L4_I4NODEREAD);
  }
  e->node.offset = stored;
  c->map.emplace(stored, e);
  c->bytes += e->bytes;
  lruFront(c, e);
  *out = &e->node;
  return 0;
}

int i4nodeNew(INDEX4* i4, TAG4* tag, NODE4** out) {
  *out = nullptr;
  CDX4HEADER& dir = i4->dirTag.header;
  uint32_t stored = 0;
  if (dir.freeList != 0) {
    // Take the head of the free list; the next head is in its first 4 bytes.
    stored = dir.freeList;
    const uint64_t pos = i4nodePos(i4, stored);
    uint8_t link[4] = {};
    if (pos == 0 || i4->cache->map.count(stored)) return i4corrupt(i4, L4_I4NODENEW);
    if (file4read(&i4->file, pos, link, 4) == 4) {
      dir.freeList = cdx4get32(link);
      if (dir.freeList != 0 && i4nodePos(i4, dir.freeList) == 0) dir.freeList = 0;
    } else {
      if (i4->c4->errorCode < 0) return i4->c4->errorCode;
      dir.freeList = 0;
    }
  } else {
    stored = static_cast<uint32_t>(i4->eof / i4->multiplier);
    i4->eof += i4->nodeSize;
  }
  i4->headerChanged = 1;
  I4CENTRY* e = entryNew(&tag->geom);
  if (!e) return error4(i4->c4, E4_MEMORY, L4_I4NODENEW);
  e->node.offset = stored;
  e->node.left = e->node.right = kCdx4NoNode;
  e->node.changed = 1;
  e->node.canonical = 1;
  I4CACHE* c = i4->cache;
  c->map.emplace(stored, e);
  c->bytes += e->bytes;
  lruFront(c, e);
  *out = &e->node;
  return 0;
}

int i4nodeFree(INDEX4* i4, TAG4* tag, NODE4* node) {
  CDX4HEADER& dir = i4->dirTag.header;
  const uint32_t stored = node->offset;
  I4CENTRY* e = entryOf(node);
  (void)tag;
  // The node's first 4 bytes take the current head; the node becomes the head.
  uint8_t link[4];
  cdx4put32(link, dir.freeList);
  const uint64_t pos = static_cast<uint64_t>(stored) * i4->multiplier;
  entryForget(i4->cache, e);
  if (pos + i4->nodeSize > i4->fileLen) {
    // Never written: give it its full block so that the file stays a whole number of blocks.
    std::memset(i4->nodeImage, 0, i4->nodeSize);
    std::memcpy(i4->nodeImage, link, 4);
    const int rc = file4write(&i4->file, pos, i4->nodeImage, i4->nodeSize);
    if (rc < 0) return rc;
    i4->fileLen = pos + i4->nodeSize;
  } else {
    const int rc = file4write(&i4->file, pos, link, 4);
    if (rc < 0) return rc;
  }
  dir.freeList = stored;
  i4->headerChanged = 1;
  return 0;
}

void i4nodePin(INDEX4* i4, NODE4* node) { (void)i4; entryOf(node)->pins++; }
void i4nodeUnpin(INDEX4* i4, NODE4* node) { (void)i4; entryOf(node)->pins--; }

int i4nodesWrite(INDEX4* i4) {
  if (!i4->cache) return 0;
  for (I4CENTRY* e = i4->cache->head; e; e = e->next) {
    const int rc = entryWrite(i4, e);
    if (rc < 0) return rc;
  }
  return 0;
}

void i4nodesDrop(INDEX4* i4) {
  I4CACHE* c = i4->cache;
  if (!c) return;
  for (I4CENTRY* e = c->head; e;) {
    I4CENTRY* next = e->next;
    if (e->pins == 0) entryForget(c, e);
    e = next;
  }
}

int i4cacheTrim(INDEX4* i4) {
  I4CACHE* c = i4->cache;
  if (!c) return 0;
  for (I4CENTRY* e = c->tail; e && c->bytes > gCacheLimit;) {
    I4CENTRY* prev = e->prev;
    if (e->pins == 0) {
      const int rc = entryWrite(i4, e);
      if (rc < 0) return rc;
      entryForget(c, e);
    }
    e = prev;
  }
  return 0;
}

std::size_t i4cacheBytes(const INDEX4* i4) { return i4->cache ? i4->cache->bytes : 0; }
