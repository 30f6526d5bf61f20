// The decoded-node cache of one open index: nodes read (checked and decoded) once and kept by file
// offset, written back when changed, trimmed between operations (never during one, so node pointers
// stay valid for a whole key insertion or removal) to the budget of the context, the indexes idle
// longest giving way first; and node allocation from the free list or the end of the file. Every
// node handed out since the last write-back is listed, so that writing back visits those only.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"

namespace {


// One cached node; the NODE4 is the first member so that a NODE4* leads back to its entry.
struct I4CENTRY {
  NODE4 node;
  const CDX4GEOM* geom;  // geometry the node was decoded with
  int pins;
  uint64_t used;  // access stamp: the smallest are released first
  uint32_t listed;  // the cache's round in which the node was put on its touched list
};

I4CENTRY* entryOf(NODE4* n) { return reinterpret_cast<I4CENTRY*>(n); }

struct I4SLOT {
  uint32_t key;  // stored node offset; 0 marks an empty slot (offset 0 is the header)
  I4CENTRY* entry;
};

}  // namespace

// Open addressing with linear probing over the node offsets; at most half full.
struct I4CACHE {
  uint32_t gen = 1;  // bumped whenever an entry is released
  std::vector<I4SLOT> slots = std::vector<I4SLOT>(1024);
  std::size_t count = 0;
  uint64_t clock = 0;
  std::size_t bytes = 0;
  // Offsets of the nodes handed out in this round (a node can only change after being handed out);
  // a round ends at each write-back.
  uint32_t round = 1;
  std::vector<uint32_t> touched;
  uint64_t active = 0;  // stamp of the last operation on the index: idle indexes give way first
  // What the last walk over the context's indexes found: this index's bytes and the others'. The
  // walk costs a cache miss or two per open table, so it is done again only once this index has
  // grown by a slack since.
  std::size_t walkedOwn = 0;
  std::size_t walkedOthers = 0;

  std::size_t home(uint32_t key) const {
    return static_cast<std::size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> 32) & (slots.size() - 1);
  }
  I4CENTRY* find(uint32_t key) const {
    for (std::size_t i = home(key);; i = (i + 1) & (slots.size() - 1)) {
      if (slots[i].key == key) return slots[i].entry;
      if (slots[i].key == 0) return nullptr;
    }
  }
  void put(uint32_t key, I4CENTRY* e) {
    if ((count + 1) * 2 > slots.size()) {
      std::vector<I4SLOT> old(slots.size() * 2);
      old.swap(slots);
      count = 0;
      for (const I4SLOT& s : old)
        if (s.key) put(s.key, s.entry);
    }
    std::size_t i = home(key);
    while (slots[i].key != 0) i = (i + 1) & (slots.size() - 1);
    slots[i] = I4SLOT{key, e};
    ++count;
  }
  // Removes key, shifting the entries after it back so that no probe sequence is broken.
  void erase(uint32_t key) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = home(key);
    while (slots[i].key != key) {
      if (slots[i].key == 0) return;
      i = (i + 1) & mask;
    }
    for (std::size_t j = (i + 1) & mask; slots[j].key != 0; j = (j + 1) & mask) {
      const std::size_t h = home(slots[j].key);
      // Move j into the hole at i when its home does not lie cyclically in (i, j].
      if ((j > i && (h <= i || h > j)) || (j < i && h <= i && h > j)) {
        slots[i] = slots[j];
        i = j;
      }
    }
    slots[i] = I4SLOT{0, nullptr};
    --count;
  }
};


namespace {

// Bytes an entry holds (child pointers aside).
std::size_t entryBytes(const I4CENTRY* e) { return sizeof(I4CENTRY) + cdx4nodeBytes(e->geom, e->node.capacity); }

// An entry with room for `entries` entries; the buffer grows as keys arrive, so that the cache
// holds about as many bytes per node as the nodes hold keys.
I4CENTRY* entryNew(const CDX4GEOM* g, int entries) {
  auto* e = static_cast<I4CENTRY*>(std::malloc(sizeof(I4CENTRY)));
  if (!e) return nullptr;
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  entries = std::min(std::max(entries, 1), static_cast<int>(cdx4nodeEntries(g)));
  e->node.ent = static_cast<uint8_t*>(std::malloc(cdx4nodeBytes(g, entries)));
  if (!e->node.ent) {
    std::free(e);
    return nullptr;
  }
  e->geom = g;
  e->node.capacity = entries;
  e->node.growable = 1;
  return e;
}

void entryFree(I4CENTRY* e) {
  std::free(e->node.kids);
  std::free(e->node.ent);
  std::free(e);
}

void touch(I4CACHE* c, I4CENTRY* e) {
  if (e->listed == c->round) return;
  e->listed = c->round;
  c->touched.push_back(e->node.offset);
}

void entryAdd(I4CACHE* c, I4CENTRY* e) {
  c->put(e->node.offset, e);
  c->bytes += entryBytes(e);
  e->node.account = &c->bytes;
  e->used = ++c->clock;
}

void entryForget(I4CACHE* c, I4CENTRY* e) {
  c->gen++;
  c->erase(e->node.offset);
  c->bytes -= entryBytes(e);
  entryFree(e);
}

// Every cached entry (a snapshot, so that entries may be forgotten while walking it).
std::vector<I4CENTRY*> entries(const I4CACHE* c) {
  std::vector<I4CENTRY*> out;
  out.reserve(c->count);
  for (const I4SLOT& s : c->slots)
    if (s.key) out.push_back(s.entry);
  return out;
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
  // Pinned nodes too: the index is going away (its tags, whose geometry the entries point to,
  // may be gone already).
  for (I4CENTRY* e : entries(i4->cache)) entryFree(e);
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
  if (I4CENTRY* e = stored ? c->find(stored) : nullptr) {
    // A node reached from two trees of different key lengths is a corrupt file.
    if (e->geom != &tag->geom && (e->geom->keyLen != tag->geom.keyLen || e->geom->nodeSize != tag->geom.nodeSize ||
                                  e->geom->pad != tag->geom.pad))
      return i4corrupt(i4, L4_I4NODEREAD);
    e->used = ++c->clock;
    touch(c, e);
    *out = &e->node;
    return 0;
  }
  const uint64_t pos = i4nodePos(i4, stored);
  if (pos == 0) return i4corrupt(i4, L4_I4NODEREAD);
  int rc = file4readAll(&i4->file, pos, i4->nodeImage, i4->nodeSize);
  if (rc < 0) return rc;
  if (rc != 0) return i4corrupt(i4, L4_I4NODEREAD);
  // Room for the stored keys and a few more.
  I4CENTRY* e = entryNew(&tag->geom, static_cast<int>(cdx4get16(i4->nodeImage + 2)) + 2);
  if (!e) return error4(i4->c4, E4_MEMORY, L4_I4NODEREAD);
  if (const int drc = cdx4nodeDecode(&e->node, &tag->geom, i4->nodeImage)) {
    entryFree(e);
    if (drc == E4_MEMORY) return error4(i4->c4, E4_MEMORY, L4_I4NODEREAD);
    return i4corrupt(i4, L4_I4NODEREAD);
  }
  e->node.offset = stored;
  entryAdd(c, e);
  touch(c, e);
  *out = &e->node;
  return 0;
}

uint32_t i4cacheGeneration(const INDEX4* i4) { return i4->cache->gen; }

int i4nodeAt(INDEX4* i4, TAG4* tag, int depth, uint32_t stored, NODE4** out) {
  const uint32_t gen = i4->cache->gen;
  if (tag->hintGen == gen) {
    NODE4* h = tag->hint[depth];
    if (h && h->offset == stored) {
      touch(i4->cache, entryOf(h));
      *out = h;
      return 0;
    }
  } else {
    for (NODE4*& h : tag->hint) h = nullptr;
    tag->hintGen = gen;
  }
  const int rc = i4nodeGet(i4, tag, stored, out);
  tag->hint[depth] = rc == 0 ? *out : nullptr;
  return rc;
}

int i4nodeChild(INDEX4* i4, TAG4* tag, NODE4* branch, int i, NODE4** out) {
  I4CACHE* c = i4->cache;
  if (branch->kidsGen == c->gen) {
    const NODE4KID& kid = branch->kids[i];
    if (kid.node) {
      // The child's keys are asked for together with the child: the search in it needs both.
      for (unsigned at = 0; at < 512; at += 64) __builtin_prefetch(kid.keys + at);
      *out = kid.node;
      entryOf(kid.node)->used = ++c->clock;
      touch(c, entryOf(kid.node));
      return 0;
    }
  } else {
    if (!branch->kids) {
      branch->kids = static_cast<NODE4KID*>(std::malloc(sizeof(NODE4KID) * branch->capacity));
      if (!branch->kids) return i4nodeGet(i4, tag, cdx4child(branch, &tag->geom, i), out);
    }
    std::memset(static_cast<void*>(branch->kids), 0, sizeof(NODE4KID) * branch->nKeys);
    branch->kidsGen = c->gen;
  }
  const int rc = i4nodeGet(i4, tag, cdx4child(branch, &tag->geom, i), out);
  // The read may have released entries (and so changed the generation): keep the pointer only
  // when the others still hold.
  if (rc == 0 && branch->kidsGen == c->gen) branch->kids[i] = NODE4KID{*out, (*out)->ent};
  return rc;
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
    if (pos == 0 || i4->cache->find(stored)) return i4corrupt(i4, L4_I4NODENEW);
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
  I4CENTRY* e = entryNew(&tag->geom, 8);
  if (!e) return error4(i4->c4, E4_MEMORY, L4_I4NODENEW);
  e->node.offset = stored;
  e->node.left = e->node.right = kCdx4NoNode;
  e->node.changed = 1;
  e->node.canonical = 1;
  entryAdd(i4->cache, e);
  touch(i4->cache, e);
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

void i4nodePin(INDEX4* i4, NODE4* node) {
  entryOf(node)->pins++;
  touch(i4->cache, entryOf(node));
}
void i4nodeUnpin(INDEX4* i4, NODE4* node) { (void)i4; entryOf(node)->pins--; }

int i4nodesWrite(INDEX4* i4) {
  I4CACHE* c = i4->cache;
  if (!c) return 0;
  std::vector<I4CENTRY*> changed;
  for (const uint32_t offset : c->touched) {
    I4CENTRY* e = c->find(offset);
    if (e && e->node.changed && e->listed == c->round) {
      e->listed = 0;  // collected once even when the offset is listed twice
      changed.push_back(e);
    }
  }
  c->touched.clear();
  if (++c->round == 0) c->round = 1;
  const auto byOffset = [](const I4CENTRY* a, const I4CENTRY* b) { return a->node.offset < b->node.offset; };
  std::sort(changed.begin(), changed.end(), byOffset);
#ifndef NDEBUG
  // A changed node that was not handed out in the round would never be written.
  for (const I4SLOT& s : c->slots)
    if (s.key && s.entry->node.changed && !std::binary_search(changed.begin(), changed.end(), s.entry, byOffset))
      std::abort();
#endif
  if (changed.empty()) return 0;
  I4WRITER w;
  int rc = i4writerInit(&w, i4, 64);
  for (size_t k = 0; rc == 0 && k < changed.size(); ++k) {
    uint8_t* image = nullptr;
    rc = i4writerSlot(&w, static_cast<uint64_t>(changed[k]->node.offset) * i4->multiplier, &image);
    if (rc == 0) cdx4nodeEncode(&changed[k]->node, changed[k]->geom, image);
  }
  if (rc == 0) rc = i4writerFlush(&w);
  i4writerFree(&w);
  if (rc < 0) {
    // Still to be written: listed again for the next write-back.
    for (I4CENTRY* e : changed) touch(c, e);
    return rc;
  }
  for (I4CENTRY* e : changed) e->node.changed = 0;
  return 0;
}

int i4writerInit(I4WRITER* w, INDEX4* i4, unsigned nodes) {
  w->index = i4;
  w->cap = nodes * i4->nodeSize;
  w->buf = static_cast<uint8_t*>(std::malloc(w->cap));
  w->start = 0;
  w->used = 0;
  if (!w->buf) {
    // Without a buffer every node goes out on its own through the index's node image.
    w->buf = i4->nodeImage;
    w->cap = 0;
  }
  return 0;
}

int i4writerFlush(I4WRITER* w) {
  if (w->used == 0) return 0;
  INDEX4* i4 = w->index;
  const int rc = file4write(&i4->file, w->start, w->buf, w->used);
  if (rc < 0) return rc;
  if (w->start + w->used > i4->fileLen) i4->fileLen = w->start + w->used;
  w->used = 0;
  return 0;
}

int i4writerSlot(I4WRITER* w, uint64_t pos, uint8_t** image) {
  const unsigned size = w->index->nodeSize;
  if (w->cap == 0) {
    // Unbuffered: the previous node went out already.
    int rc = i4writerFlush(w);
    if (rc < 0) return rc;
    w->start = pos;
    w->used = size;
    *image = w->buf;
    return 0;
  }
  if (w->used && (pos != w->start + w->used || w->used + size > w->cap)) {
    const int rc = i4writerFlush(w);
    if (rc < 0) return rc;
  }
  if (w->used == 0) w->start = pos;
  *image = w->buf + w->used;
  w->used += size;
  return 0;
}

void i4writerFree(I4WRITER* w) {
  if (w->cap) std::free(w->buf);
  w->buf = nullptr;
}

void i4nodesDrop(INDEX4* i4) {
  I4CACHE* c = i4->cache;
  if (!c) return;
  for (I4CENTRY* e : entries(c))
    if (e->pins == 0) entryForget(c, e);
}

namespace {

// Releases the least recently used unpinned nodes of one index until it holds at most `bytes`.
int releaseDownTo(INDEX4* i4, std::size_t bytes) {
  I4CACHE* c = i4->cache;
  if (c->bytes <= bytes) return 0;
  std::vector<std::pair<uint64_t, I4CENTRY*>> order;
  order.reserve(c->count);
  for (const I4SLOT& s : c->slots)
    if (s.key && s.entry->pins == 0) order.emplace_back(s.entry->used, s.entry);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [used, e] : order) {
    if (c->bytes <= bytes) break;
    const int rc = entryWrite(i4, e);
    if (rc < 0) return rc;
    entryForget(c, e);
  }
  // Offsets of released nodes leave the touched list, so that it stays within the cache's size
  // while nothing is written back (an exclusively opened index).
  std::vector<uint32_t> kept;
  for (const uint32_t offset : c->touched) {
    I4CENTRY* e = c->find(offset);
    if (e && e->listed == c->round) {
      e->listed = ~c->round;
      kept.push_back(offset);
    }
  }
  for (const uint32_t offset : kept) c->find(offset)->listed = c->round;
  c->touched.swap(kept);
  return 0;
}

std::atomic<uint64_t> gActivity{0};

// Calls f for every other index of the context's open tables that has a cache.
template <class F>
void forOtherIndexes(INDEX4* i4, F f) {
  for (DATA4* d = i4->c4->dataList; d; d = d->next)
    for (INDEX4* x = d->indexes; x; x = x->next)
      if (x != i4 && x->cache) f(x);
}

}  // namespace

int i4cacheTrim(INDEX4* i4) {
  I4CACHE* c = i4->cache;
  if (!c) return 0;
  c->active = ++gActivity;
  const std::size_t limit = code4memIndexCache(i4->c4);
  // The budget covers every index of the context's open tables. Each index looks at the others
  // again after growing by a slack, so the budget is overrun by at most a slack per index.
  const std::size_t slack = std::min<std::size_t>(std::size_t{1} << 20, limit / 64);
  if (c->bytes < c->walkedOwn + slack && c->bytes + c->walkedOthers <= limit) return 0;
  std::size_t others = 0;
  forOtherIndexes(i4, [&](INDEX4* x) { others += x->cache->bytes; });
  c->walkedOwn = c->bytes;
  c->walkedOthers = others;
  std::size_t total = c->bytes + others;
  if (total <= limit) return 0;
  // Down to four fifths of the budget, so that trimming stays rare; the indexes idle longest give
  // way first, this one last.
  const std::size_t target = limit - limit / 5;
  std::vector<std::pair<uint64_t, INDEX4*>> idle;
  forOtherIndexes(i4, [&](INDEX4* x) {
    if (x->cache->bytes > 0) idle.emplace_back(x->cache->active, x);
  });
  std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  idle.emplace_back(c->active, i4);
  for (const auto& [active, x] : idle) {
    if (total <= target) break;
    const std::size_t before = x->cache->bytes;
    const std::size_t over = total - target;
    const int rc = releaseDownTo(x, before > over ? before - over : 0);
    if (rc < 0) return rc;
    total -= before - x->cache->bytes;
  }
  c->walkedOwn = c->bytes;
  c->walkedOthers = total - c->bytes;
  return 0;
}

std::size_t i4cacheBytes(const INDEX4* i4) { return i4->cache ? i4->cache->bytes : 0; }
