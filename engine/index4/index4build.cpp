// Bottom-up construction of one tree from keys in ascending order: full leaves packed for the whole
// build, branch levels filled from each completed node's last key, every node written exactly once.
// A node's offset is taken (in sequence from index->eof) when the node is started, so that a
// completed node knows its right neighbour when it is written; the root is the last node written.
#include <cstdlib>
#include <cstring>

#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"

struct I4BUILD {
  INDEX4* i4;
  TAG4* tag;
  CDX4PACK pack;
  NODE4* level[kTag4MaxDepth];  // node being filled on each level, null when none yet
  int nodes[kTag4MaxDepth];     // nodes started on each level
  int levels;
  uint8_t* carry;               // per level: the last key of a completed node on its way up
  I4WRITER out;                 // completed nodes, combined into larger writes
};

namespace {

NODE4* nodeAlloc(const CDX4GEOM* g) {
  const size_t entries = cdx4nodeEntries(g);
  auto* n = static_cast<NODE4*>(std::calloc(1, sizeof(NODE4) + cdx4nodeBytes(g, static_cast<int>(entries))));
  if (!n) return nullptr;
  n->ent = reinterpret_cast<uint8_t*>(n + 1);
  n->capacity = static_cast<int>(entries);
  return n;
}

uint32_t takeOffset(INDEX4* i4) {
  const uint32_t stored = static_cast<uint32_t>(i4->eof / i4->multiplier);
  i4->eof += i4->nodeSize;
  return stored;
}

// Starts a fresh node on level lv, linked to the node that was there before.
void startNode(I4BUILD* b, int lv, uint32_t left) {
  NODE4* n = b->level[lv];
  n->offset = takeOffset(b->i4);
  n->left = left;
  n->right = kCdx4NoNode;
  n->nKeys = 0;
  n->attr = lv == 0 ? kCdx4AttrLeaf : kCdx4AttrBranch;
  if (lv == 0) cdx4leafInit(n, b->pack);
  b->nodes[lv]++;
}

int writeNode(I4BUILD* b, NODE4* n) {
  INDEX4* i4 = b->i4;
  uint8_t* image = nullptr;
  const int rc = i4writerSlot(&b->out, static_cast<uint64_t>(n->offset) * i4->multiplier, &image);
  if (rc < 0) return rc;
  cdx4nodeEncode(n, &b->tag->geom, image);
  return 0;
}

// Bytes the key needs at the end of leaf n (0 for a branch).
int needAtEnd(NODE4* n, const CDX4GEOM* g, const uint8_t* key) {
  if (!cdx4isLeaf(n)) return 0;
  int stored = 0;
  return cdx4leafNeed(n, g, n->nKeys, key, &stored);
}

bool roomFor(const CDX4GEOM* g, NODE4* n, int need) {
  if (!cdx4isLeaf(n)) return static_cast<unsigned>(n->nKeys) < cdx4branchCapacity(g);
  return cdx4leafFree(n, g) >= need;
}

// Adds an entry to level lv, writing the level's node first when the entry does not fit.
int addTo(I4BUILD* b, int lv, const uint8_t* key, uint32_t rec, uint32_t child) {
  if (lv >= kTag4MaxDepth) return i4corrupt(b->i4, L4_I4REINDEX);
  const CDX4GEOM* g = &b->tag->geom;
  if (!b->level[lv]) {
    b->level[lv] = nodeAlloc(g);
    if (!b->level[lv]) return error4(b->i4->c4, E4_MEMORY, L4_I4REINDEX);
    if (lv + 1 > b->levels) b->levels = lv + 1;
    startNode(b, lv, kCdx4NoNode);
  }
  NODE4* n = b->level[lv];
  int need = needAtEnd(n, g, key);
  if (n->nKeys > 0 && !roomFor(g, n, need)) {
    // The node is complete: its successor on this level takes the next offset, it is written
    // with that right neighbour, and its greatest key goes up.
    const uint32_t full = n->offset;
    const uint32_t next = static_cast<uint32_t>(b->i4->eof / b->i4->multiplier);
    n->right = next;
    int rc = writeNode(b, n);
    if (rc < 0) return rc;
    uint8_t* last = b->carry + static_cast<size_t>(lv) * g->keyLen;
    std::memcpy(last, cdx4key(n, g, n->nKeys - 1), g->keyLen);
    const uint32_t lastRec = cdx4rec(n, g, n->nKeys - 1);
    startNode(b, lv, full);
    if ((rc = addTo(b, lv + 1, last, lastRec, full)) < 0) return rc;
    n = b->level[lv];
    need = needAtEnd(n, g, key);  // first in its node: nothing shared with a key before it
  }
  // Build nodes have room for any node's entries; their leaves are in this writer's encoding.
  return cdx4nodeInsertNeed(n, g, n->nKeys, key, rec, child, need) == 0 ? 0 : i4corrupt(b->i4, L4_I4REINDEX);
}

}  // namespace

int i4buildStart(INDEX4* i4, TAG4* tag, unsigned long packCount, I4BUILD** out) {
  auto* b = static_cast<I4BUILD*>(std::calloc(1, sizeof(I4BUILD)));
  if (!b) return error4(i4->c4, E4_MEMORY, L4_I4REINDEX);
  b->i4 = i4;
  b->tag = tag;
  b->carry = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(kTag4MaxDepth) * tag->geom.keyLen));
  if (!b->carry) {
    std::free(b);
    return error4(i4->c4, E4_MEMORY, L4_I4REINDEX);
  }
  b->pack = cdx4packBuild(tag->geom.keyLen, packCount);
  i4writerInit(&b->out, i4, 64);
  *out = b;
  return 0;
}

int i4buildAdd(I4BUILD* b, const uint8_t* key, uint32_t rec) { return addTo(b, 0, key, rec, 0); }

int i4buildFinish(I4BUILD* b, uint32_t* root) {
  const CDX4GEOM* g = &b->tag->geom;
  int rc = 0;
  if (!b->level[0]) {
    // An empty tag: one empty root leaf.
    b->level[0] = nodeAlloc(g);
    if (!b->level[0]) return error4(b->i4->c4, E4_MEMORY, L4_I4REINDEX);
    b->levels = 1;
    startNode(b, 0, kCdx4NoNode);
  }
  for (int lv = 0; lv < b->levels; ++lv) {
    NODE4* n = b->level[lv];
    const bool top = lv == b->levels - 1 && b->nodes[lv] == 1;
    if (top) {
      n->attr = static_cast<uint16_t>(n->attr | kCdx4AttrRoot);
      if ((rc = writeNode(b, n)) < 0) return rc;
      if ((rc = i4writerFlush(&b->out)) < 0) return rc;
      *root = n->offset;
      return 0;
    }
    if ((rc = writeNode(b, n)) < 0) return rc;
    if ((rc = addTo(b, lv + 1, cdx4key(n, g, n->nKeys - 1), cdx4rec(n, g, n->nKeys - 1), n->offset)) < 0)
      return rc;
  }
  return i4corrupt(b->i4, L4_I4REINDEX);
}

void i4buildFree(I4BUILD* b) {
  if (!b) return;
  for (int lv = 0; lv < kTag4MaxDepth; ++lv) std::free(b->level[lv]);
  std::free(b->carry);
  i4writerFree(&b->out);
  std::free(b);
}
