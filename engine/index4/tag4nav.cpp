// A tag's cursor: positioning by key (partial keys compare their first bytes only), by exact key and
// record number, on the first or last entry, and stepping along the leaves through the neighbour
// links. Keys are in ascending byte order here; descending tags are mirrored by the d4 layer.
#include <cstring>

#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"

namespace {

void pinPath(TAG4* t) {
  for (int i = 0; i < t->path.depth; ++i) i4nodePin(t->index, t->path.node[i]);
}

void copyCurrent(TAG4* t) {
  const NODE4* leaf = t->path.node[t->path.depth - 1];
  const int pos = t->path.pos[t->path.depth - 1];
  std::memcpy(t->curKey, cdx4key(leaf, &t->geom, pos), t->geom.keyLen);
  t->curRec = cdx4rec(leaf, &t->geom, pos);
}

// Takes over path as the cursor (pinning it) and sets the state.
void cursorTake(TAG4* t, const TAG4PATH* path, int state) {
  t4cursorRelease(t);
  t->path = *path;
  pinPath(t);
  t->state = state;
  if (state == T4_ON) copyCurrent(t);
}

// Loads the neighbour of leaf in direction dir (+1 right, -1 left) and checks that it continues
// the order: its edge entry must lie strictly beyond the edge entry of leaf. *out is null when the
// leaf has no neighbour that way.
int neighbour(TAG4* t, const NODE4* leaf, int dir, NODE4** out) {
  *out = nullptr;
  const uint32_t off = dir > 0 ? leaf->right : leaf->left;
  if (off == kCdx4NoNode) return 0;
  NODE4* n = nullptr;
  const int rc = i4nodeGet(t->index, t, off, &n);
  if (rc < 0) return rc;
  const CDX4GEOM* g = &t->geom;
  if (!cdx4isLeaf(n) || n->nKeys == 0 || leaf->nKeys == 0) return i4corrupt(t->index, L4_T4SKIP);
  const int a = dir > 0 ? leaf->nKeys - 1 : 0;
  const int b = dir > 0 ? 0 : n->nKeys - 1;
  const int c = cdx4compare(g, cdx4key(n, g, b), cdx4rec(n, g, b), cdx4key(leaf, g, a), cdx4rec(leaf, g, a));
  if (c * dir <= 0) return i4corrupt(t->index, L4_T4SKIP);
  *out = n;
  return 0;
}

// Descends to the first entry whose first len bytes are not less than key (with useRec: the
// first not less than key and rec), leaving path on the leaf. A position past the last entry of a
// leaf is moved to the next leaf when there is one.
int descendTo(TAG4* t, const uint8_t* key, unsigned len, uint32_t rec, bool useRec, TAG4PATH* p) {
  int rc = t4descendPrefix(t, key, len, rec, useRec, p, L4_T4SEEK);
  if (rc < 0) return rc;
  const NODE4* leaf = p->node[p->depth - 1];
  if (p->pos[p->depth - 1] < leaf->nKeys || leaf->right == kCdx4NoNode) return 0;
  NODE4* next = nullptr;
  if ((rc = neighbour(t, leaf, 1, &next)) < 0) return rc;
  p->node[0] = next;
  p->pos[0] = 0;
  p->depth = 1;
  return 0;
}

int finishSeek(TAG4* t, TAG4PATH* p, const uint8_t* key, unsigned len) {
  const NODE4* leaf = p->node[p->depth - 1];
  const int pos = p->pos[p->depth - 1];
  if (pos >= leaf->nKeys) {
    cursorTake(t, p, T4_EOF);
    return R4_EOF;
  }
  cursorTake(t, p, T4_ON);
  return std::memcmp(cdx4key(leaf, &t->geom, pos), key, len) == 0 ? 0 : R4_AFTER;
}

}  // namespace

void t4cursorRelease(TAG4* t) {
  for (int i = 0; i < t->path.depth; ++i) i4nodeUnpin(t->index, t->path.node[i]);
  t->path.depth = 0;
  t->state = T4_NONE;
}

int t4seekKey(TAG4* t, const uint8_t* key, unsigned len) {
  if (len > t->geom.keyLen) len = t->geom.keyLen;
  TAG4PATH p;
  const int rc = descendTo(t, key, len, 0, false, &p);
  if (rc < 0) return rc;
  const int result = finishSeek(t, &p, key, len);
  const int trim = i4cacheTrim(t->index);
  return trim < 0 ? trim : result;
}

int t4go(TAG4* t, const uint8_t* key, unsigned long recNo) {
  TAG4PATH p;
  const uint32_t rec = static_cast<uint32_t>(recNo);
  const int rc = descendTo(t, key, t->geom.keyLen, rec, true, &p);
  if (rc < 0) return rc;
  int result = finishSeek(t, &p, key, t->geom.keyLen);
  if (result == 0 && t->curRec != rec) result = R4_AFTER;
  const int trim = i4cacheTrim(t->index);
  return trim < 0 ? trim : result;
}

namespace {

// The first (dir < 0) or last (dir > 0) entry: 0, or 3 when the tag is empty.
int edge(TAG4* t, int dir) {
  TAG4PATH p;
  const int rc = t4descendEdge(t, dir, &p, L4_T4SEEK);
  if (rc < 0) return rc;
  const NODE4* leaf = p.node[p.depth - 1];
  cursorTake(t, &p, leaf->nKeys ? T4_ON : T4_EOF);
  const int trim = i4cacheTrim(t->index);
  if (trim < 0) return trim;
  return leaf->nKeys ? 0 : R4_EOF;
}

}  // namespace

int t4first(TAG4* t) { return edge(t, -1); }
int t4last(TAG4* t) { return edge(t, 1); }

int t4step(TAG4* t, long n, long* moved) {
  *moved = 0;
  if (t->state != T4_ON) return 0;
  const int dir = n < 0 ? -1 : 1;
  long left = n < 0 ? -n : n;
  while (left > 0) {
    NODE4* leaf = t->path.node[t->path.depth - 1];
    int& pos = t->path.pos[t->path.depth - 1];
    // Within the leaf.
    const long room = dir > 0 ? leaf->nKeys - 1 - pos : pos;
    if (room > 0) {
      const long step = left < room ? left : room;
      pos += static_cast<int>(step * dir);
      left -= step;
      *moved += step * dir;
      continue;
    }
    NODE4* next = nullptr;
    const int rc = neighbour(t, leaf, dir, &next);
    if (rc < 0) return rc;
    if (!next) break;
    // Only the leaf level is kept after a move along the links.
    for (int i = 0; i < t->path.depth; ++i) i4nodeUnpin(t->index, t->path.node[i]);
    t->path.node[0] = next;
    t->path.pos[0] = dir > 0 ? 0 : next->nKeys - 1;
    t->path.depth = 1;
    i4nodePin(t->index, next);
    --left;
    *moved += dir;
  }
  copyCurrent(t);
  return i4cacheTrim(t->index);
}

const uint8_t* t4curKey(const TAG4* t) { return t->curKey; }
unsigned long t4curRecNo(const TAG4* t) { return t->curRec; }
