// Key maintenance of one tag's B+-tree: insertion with leaf widening, node splits (leaves and
// branches, two-entry branch balancing, root splits) and parent key maintenance; removal with
// parent key maintenance, freeing of emptied nodes and re-initialisation of an emptied root.
#include <cstring>

#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"

namespace {

int corrupt(TAG4* t) { return i4corrupt(t->index, L4_T4ADD); }

// The result of growing a node buffer, raised.
int grown(TAG4* t, int rc) {
  if (rc == 0) return 0;
  return rc == E4_MEMORY ? error4(t->index->c4, E4_MEMORY, L4_T4ADD) : corrupt(t);
}

const uint8_t* lastKey(const NODE4* n, const CDX4GEOM* g) { return cdx4key(n, g, n->nKeys - 1); }
uint32_t lastRec(const NODE4* n, const CDX4GEOM* g) { return cdx4rec(n, g, n->nKeys - 1); }

// Sets entry i of a branch to (key, rec), keeping its child.
void setBranchKey(NODE4* n, const CDX4GEOM* g, int i, const uint8_t* key, uint32_t rec) {
  uint8_t* e = cdx4key(n, g, i);
  if (std::memcmp(e, key, g->keyLen) == 0 && cdx4rec(n, g, i) == rec) return;
  std::memmove(e, key, g->keyLen);
  cdx4recs(n, g)[i] = rec;
  n->changed = 1;
}

// After the last entry of p->node[level] changed, carries its new greatest key up the tree while
// the entry pointing to it is the last of its node.
void updateUp(TAG4* t, TAG4PATH* p, int level) {
  const CDX4GEOM* g = &t->geom;
  while (level > 0) {
    NODE4* n = p->node[level];
    if (n->nKeys == 0) return;
    NODE4* par = p->node[level - 1];
    const int pp = p->pos[level - 1];
    setBranchKey(par, g, pp, lastKey(n, g), lastRec(n, g));
    if (pp != par->nKeys - 1) return;
    --level;
  }
}

// Whether (key, rec) can go into n at pos. For a leaf this gives it a packing when it has none and
// widens it when rec does not fit its mask (which stays done even when the answer is no).
bool fits(TAG4* t, NODE4* n, int pos, const uint8_t* key, uint32_t rec, int* need) {
  const CDX4GEOM* g = &t->geom;
  *need = 0;
  if (!cdx4isLeaf(n)) return static_cast<unsigned>(n->nKeys) < cdx4branchCapacity(g);
  if (n->pack.bytesPerEntry == 0) cdx4leafInit(n, cdx4packFresh(g->keyLen, i4recCount(t->index)));
  cdx4leafCanonical(n, g);
  if (!cdx4leafWiden(n, g, rec)) return false;
  int stored = 0;
  *need = cdx4leafNeed(n, g, pos, key, &stored);
  const int room = cdx4leafFree(n, g);
  return room >= *need && room >= n->pack.bytesPerEntry + stored;
}

int insertAt(TAG4* t, TAG4PATH* p, int level, int pos, const uint8_t* key, uint32_t rec, uint32_t child);

// A new root above the two halves of a split root.
int newRoot(TAG4* t, NODE4* left, NODE4* right) {
  const CDX4GEOM* g = &t->geom;
  NODE4* root = nullptr;
  const int rc = i4nodeNew(t->index, t, &root);
  if (rc < 0) return rc;
  root->attr = kCdx4AttrRoot;
  root->nKeys = 0;
  if (const int grc = grown(t, cdx4nodeReserve(root, g, 2))) return grc;
  (void)cdx4nodeInsert(root, g, 0, lastKey(left, g), lastRec(left, g), left->offset);
  (void)cdx4nodeInsert(root, g, 1, lastKey(right, g), lastRec(right, g), right->offset);
  t->header.root = root->offset;
  t->rootChanged = 1;
  return 0;
}

// Two-entry branches: moves one entry to a sibling under the same parent that holds fewer than two,
// inserting the new entry on the way. Returns 1 when done, 0 when no sibling can take it.
int balance(TAG4* t, TAG4PATH* p, int level, int pos, const uint8_t* key, uint32_t rec, uint32_t child) {
  const CDX4GEOM* g = &t->geom;
  NODE4* n = p->node[level];
  NODE4* par = p->node[level - 1];
  const int pp = p->pos[level - 1];
  for (int side = -1; side <= 1; side += 2) {
    const int sp = pp + side;
    if (sp < 0 || sp >= par->nKeys) continue;
    NODE4* sib = nullptr;
    const int rc = i4nodeGet(t->index, t, cdx4child(par, g, sp), &sib);
    if (rc < 0) return rc;
    if (cdx4isLeaf(sib) || sib == n || sib->nKeys >= 2) continue;
    // Room in the sibling first, so that the moves below cannot fail half way (n gives one entry
    // before it takes one).
    if (const int grc = grown(t, cdx4nodeReserve(sib, g, sib->nKeys + 1))) return grc;
    if (side < 0) {
      // The first entry goes to the end of the left sibling: the new one when it comes first,
      // else n's first entry, and the new one takes its place in n.
      if (pos == 0) {
        (void)cdx4nodeInsert(sib, g, sib->nKeys, key, rec, child);
      } else {
        (void)cdx4nodeInsert(sib, g, sib->nKeys, cdx4key(n, g, 0), cdx4rec(n, g, 0), cdx4child(n, g, 0));
        cdx4nodeRemove(n, g, 0);
        (void)cdx4nodeInsert(n, g, pos - 1, key, rec, child);
      }
      setBranchKey(par, g, sp, lastKey(sib, g), lastRec(sib, g));
      setBranchKey(par, g, pp, lastKey(n, g), lastRec(n, g));
      if (pp == par->nKeys - 1) updateUp(t, p, level - 1);
    } else {
      // n's last entry goes to the front of the right sibling (or the new entry, when it is last).
      if (pos == n->nKeys) {
        (void)cdx4nodeInsert(sib, g, 0, key, rec, child);
      } else {
        const int last = n->nKeys - 1;
        (void)cdx4nodeInsert(sib, g, 0, cdx4key(n, g, last), cdx4rec(n, g, last), cdx4child(n, g, last));
        cdx4nodeRemove(n, g, last);
        (void)cdx4nodeInsert(n, g, pos, key, rec, child);
      }
      setBranchKey(par, g, pp, lastKey(n, g), lastRec(n, g));
      setBranchKey(par, g, sp, lastKey(sib, g), lastRec(sib, g));
      if (sp == par->nKeys - 1) updateUp(t, p, level - 1);
    }
    return 1;
  }
  return 0;
}

// Splits p->node[level] to make room for (key, rec, child) at pos.
int split(TAG4* t, TAG4PATH* p, int level, int pos, const uint8_t* key, uint32_t rec, uint32_t child) {
  const CDX4GEOM* g = &t->geom;
  INDEX4* i4 = t->index;
  NODE4* n = p->node[level];
  const bool leaf = cdx4isLeaf(n);
  const int cnt = n->nKeys;
  if (!leaf && cdx4branchCapacity(g) == 2 && level > 0) {
    const int rc = balance(t, p, level, pos, key, rec, child);
    if (rc != 0) return rc < 0 ? rc : 0;
  }
  int keep;
  if (leaf) {
    keep = cnt - cnt / 2;
    if (cnt == 1 && pos == 0) keep = 0;  // the new key goes alone into the left node
  } else {
    int moved = (cnt + 1) / 2;
    if (pos > (cnt + 1) / 2) --moved;
    keep = cnt - moved;
  }
  // Keys put in in ascending order fill each node before starting the next: a key past the end of
  // a full node starts the new node alone (else every node would stay half full).
  if (t->inOrder && pos == cnt) keep = cnt;
  NODE4* r = nullptr;
  int rc = i4nodeNew(i4, t, &r);
  if (rc < 0) return rc;
  // Room for either half and the new entry first, so that nothing below fails half way.
  if ((rc = grown(t, cdx4nodeReserve(r, g, cnt - keep + 1))) != 0) return rc;
  if ((rc = grown(t, cdx4nodeReserve(n, g, keep + 1))) != 0) return rc;
  const bool wasRoot = level == 0;  // the top of the path, whatever its attributes claim
  n->attr = leaf ? kCdx4AttrLeaf : kCdx4AttrBranch;
  r->attr = n->attr;
  (void)cdx4nodeMoveTail(n, r, g, keep);
  if (leaf) r->pack = n->pack;
  // r goes to the right of n.
  r->right = n->right;
  r->left = n->offset;
  if (n->right != kCdx4NoNode) {
    NODE4* rr = nullptr;
    rc = i4nodeGet(i4, t, n->right, &rr);
    if (rc < 0) return rc;
    rr->left = r->offset;
    rr->changed = 1;
  }
  n->right = r->offset;
  n->changed = r->changed = 1;
  NODE4* target = pos < keep ? n : r;
  const int tpos = pos < keep ? pos : pos - keep;
  int need = 0;
  const bool fitted = fits(t, target, tpos, key, rec, &need);
  if (fitted) (void)cdx4nodeInsertNeed(target, g, tpos, key, rec, child, need);
  if (n->nKeys == 0 || r->nKeys == 0) return corrupt(t);
  if (wasRoot) {
    rc = newRoot(t, n, r);
  } else {
    NODE4* par = p->node[level - 1];
    const int pp = p->pos[level - 1];
    setBranchKey(par, g, pp, lastKey(n, g), lastRec(n, g));
    rc = insertAt(t, p, level - 1, pp + 1, lastKey(r, g), lastRec(r, g), r->offset);
  }
  if (rc < 0 || fitted) return rc;
  // A leaf whose half still has no room (very long keys): the tree is consistent again, so find the
  // key's place afresh and split once more; each round leaves fewer keys in the target.
  TAG4PATH again;
  rc = t4descend(t, key, rec, &again, L4_T4ADD);
  if (rc < 0) return rc;
  const int leafLevel = again.depth - 1;
  return insertAt(t, &again, leafLevel, again.pos[leafLevel], key, rec, child);
}

int insertAt(TAG4* t, TAG4PATH* p, int level, int pos, const uint8_t* key, uint32_t rec, uint32_t child) {
  NODE4* n = p->node[level];
  int need = 0;
  if (!fits(t, n, pos, key, rec, &need)) return split(t, p, level, pos, key, rec, child);
  if (const int rc = grown(t, cdx4nodeInsertNeed(n, &t->geom, pos, key, rec, child, need))) return rc;
  if (pos == n->nKeys - 1) updateUp(t, p, level);
  return 0;
}

int removeAt(TAG4* t, TAG4PATH* p, int level, int pos) {
  const CDX4GEOM* g = &t->geom;
  INDEX4* i4 = t->index;
  NODE4* n = p->node[level];
  const bool wasLast = pos == n->nKeys - 1;
  cdx4nodeRemove(n, g, pos);
  if (n->nKeys > 0) {
    if (wasLast) updateUp(t, p, level);
    return 0;
  }
  if (level == 0) {
    // An emptied root becomes an empty leaf root; a branch root gets a fresh packing.
    const CDX4PACK pack = cdx4isLeaf(n) && n->pack.bytesPerEntry
                              ? n->pack
                              : cdx4packFresh(g->keyLen, i4recCount(i4));
    n->attr = kCdx4AttrRoot | kCdx4AttrLeaf;
    cdx4leafInit(n, pack);
    n->left = n->right = kCdx4NoNode;
    n->changed = 1;
    return 0;
  }
  // Unlink the emptied node from its neighbours, free it, and remove its parent entry.
  int rc = 0;
  if (n->left != kCdx4NoNode) {
    NODE4* ln = nullptr;
    if ((rc = i4nodeGet(i4, t, n->left, &ln)) < 0) return rc;
    ln->right = n->right;
    ln->changed = 1;
  }
  if (n->right != kCdx4NoNode) {
    NODE4* rn = nullptr;
    if ((rc = i4nodeGet(i4, t, n->right, &rn)) < 0) return rc;
    rn->left = n->left;
    rn->changed = 1;
  }
  if ((rc = i4nodeFree(i4, t, n)) < 0) return rc;
  return removeAt(t, p, level - 1, p->pos[level - 1]);
}

bool sameEntry(const TAG4* t, const NODE4* n, int pos, const uint8_t* key, uint32_t rec) {
  return pos < n->nKeys && std::memcmp(cdx4key(n, &t->geom, pos), key, t->geom.keyLen) == 0 &&
         cdx4rec(n, &t->geom, pos) == rec;
}

// Whether a key equal to key sits beside the place pos of (key, rec) in leaf: *other is 2 for
// this very record, 1 for another record, 0 for none. The entry before pos may be the last of the
// left neighbour, the entry at pos the first of the right one.
int equalNeighbour(TAG4* t, const NODE4* leaf, int pos, const uint8_t* key, uint32_t rec, int* other) {
  const CDX4GEOM* g = &t->geom;
  *other = 0;
  auto check = [&](const NODE4* n, int i) {
    if (i < 0 || i >= n->nKeys || cdx4bytesCompare(cdx4key(n, g, i), key, g->keyLen) != 0) return false;
    *other = cdx4rec(n, g, i) == rec ? 2 : 1;
    return true;
  };
  if (check(leaf, pos) || check(leaf, pos - 1)) return 0;
  const uint32_t side = pos == 0 ? leaf->left : pos >= leaf->nKeys ? leaf->right : kCdx4NoNode;
  if (side == kCdx4NoNode) return 0;
  NODE4* n = nullptr;
  const int rc = i4nodeGet(t->index, t, side, &n);
  if (rc < 0) return rc;
  if (!cdx4isLeaf(n)) return i4corrupt(t->index, L4_T4ADD);
  check(n, pos == 0 ? n->nKeys - 1 : 0);
  return 0;
}

int prepare(TAG4* t) {
  INDEX4* i4 = t->index;
  if (i4->c4->errorCode < 0) return -1;
  i4cursorsRelease(i4);
  return i4->locked ? 0 : i4versionCheck(i4);
}

}  // namespace

namespace {

// Descends from the root, taking at each node the entry choose(node) names (clamped to the last
// entry in a branch), down to a leaf.
template <typename Choose>
int descendWith(TAG4* t, TAG4PATH* p, long location, Choose choose) {
  if (const int rc = t4settle(t); rc < 0) return rc;
  NODE4* parent = nullptr;
  int parentPos = 0;
  for (int depth = 0; depth < kTag4MaxDepth; ++depth) {
    NODE4* n = nullptr;
    const int rc = i4nodeDown(t, depth, parent, parentPos, &n);
    if (rc < 0) return rc;
    p->node[depth] = n;
    int pos = choose(n);
    if (cdx4isLeaf(n)) {
      p->pos[depth] = pos;
      p->depth = depth + 1;
      return 0;
    }
    if (n->nKeys == 0) break;
    if (pos >= n->nKeys) pos = n->nKeys - 1;
    p->pos[depth] = pos;
    parent = n;
    parentPos = pos;
  }
  return i4corrupt(t->index, location);
}

}  // namespace

int t4descendPrefix(TAG4* t, const uint8_t* key, unsigned len, uint32_t rec, bool useRec, TAG4PATH* p,
                    long location) {
  const CDX4GEOM* g = &t->geom;
  return descendWith(t, p, location, [&](const NODE4* n) { return cdx4nodeLowerBound(n, g, key, len, rec, useRec); });
}

int t4descendEdge(TAG4* t, int dir, TAG4PATH* p, long location) {
  const int rc = descendWith(t, p, location, [dir](const NODE4* n) { return dir < 0 ? 0 : n->nKeys - 1; });
  if (rc < 0) return rc;
  // Only the root may be an empty leaf.
  if (p->depth > 1 && p->node[p->depth - 1]->nKeys == 0) return i4corrupt(t->index, location);
  return 0;
}

int t4descend(TAG4* t, const uint8_t* key, uint32_t rec, TAG4PATH* p, long location) {
  return t4descendPrefix(t, key, t->geom.keyLen, rec, true, p, location);
}

int t4add(TAG4* t, const uint8_t* key, unsigned long recNo, short unique) {
  int rc = prepare(t);
  if (rc != 0) return rc;
  INDEX4* i4 = t->index;
  const uint32_t rec = static_cast<uint32_t>(recNo);
  const bool candidate = unique == 15 || unique == E4_CANDIDATE;
  if (candidate && t->keyInfo.nullFlag && key[0] == 0)
    return unique == 15 ? R4_UNIQUE : error4describe(i4->c4, E4_UNIQUE, L4_T4ADD, t->alias, nullptr, nullptr);
  if (t4defers(t, unique)) {
    i4versionBump(i4);
    return t4pendingAdd(t, key, rec);
  }
  TAG4PATH p;
  if ((rc = t4descend(t, key, rec, &p, L4_T4ADD)) < 0) return rc;
  const int level = p.depth - 1;
  if (unique != 0) {
    // An equal key lies next to the place of (key, rec): just before it or at it.
    int other = 0;
    if ((rc = equalNeighbour(t, p.node[level], p.pos[level], key, rec, &other)) < 0) return rc;
    if (other) {
      if (unique == E4_UNIQUE || unique == E4_CANDIDATE)
        return error4describe(i4->c4, E4_UNIQUE, L4_T4ADD, t->alias, nullptr, nullptr);
      if (unique == 15) return R4_UNIQUE;
      if (other == 2) return 0;  // this very key and record are there already
      return unique == R4_UNIQUE_CONTINUE ? R4_UNIQUE_CONTINUE : R4_UNIQUE;
    }
  }
  if (sameEntry(t, p.node[level], p.pos[level], key, rec)) return 0;
  i4versionBump(i4);
  rc = insertAt(t, &p, level, p.pos[level], key, rec, 0);
  if (rc < 0) return rc;
  return i4cacheTrim(i4);
}

int t4insertKeyNext(TAG4* t, T4FINGER* f, const uint8_t* key, uint32_t rec) {
  INDEX4* i4 = t->index;
  const CDX4GEOM* g = &t->geom;
  TAG4PATH& p = f->path;
  int rc = 0;
  int level = p.depth - 1;
  // The previous key is in the finger's leaf: a key above it belongs there too when it is below
  // the leaf's last key, or when no leaf follows.
  bool near = false;
  if (f->valid && f->gen == i4cacheGeneration(i4)) {
    NODE4* leaf = p.node[level];
    near = leaf->nKeys > 0 &&
           (leaf->right == kCdx4NoNode || cdx4compare(g, key, rec, lastKey(leaf, g), lastRec(leaf, g)) < 0);
  }
  if (near) {
    p.pos[level] = cdx4nodeLowerBound(p.node[level], g, key, g->keyLen, rec, true);
  } else {
    f->valid = false;
    if ((rc = t4descend(t, key, rec, &p, L4_T4ADD)) < 0) return rc;
    level = p.depth - 1;
  }
  NODE4* leaf = p.node[level];
  if (!sameEntry(t, leaf, p.pos[level], key, rec)) {
    const int before = leaf->nKeys;
    i4versionBump(i4);
    if ((rc = insertAt(t, &p, level, p.pos[level], key, rec, 0)) < 0) {
      f->valid = false;
      return rc;
    }
    // A split leaves the path behind.
    f->valid = leaf->nKeys == before + 1;
  } else {
    f->valid = true;
  }
  if ((rc = i4cacheTrim(i4)) < 0) {
    f->valid = false;
    return rc;
  }
  f->gen = i4cacheGeneration(i4);
  return 0;
}

int t4remove(TAG4* t, const uint8_t* key, unsigned long recNo) {
  int rc = prepare(t);
  if (rc != 0) return rc;
  const uint32_t rec = static_cast<uint32_t>(recNo);
  TAG4PATH p;
  if ((rc = t4descend(t, key, rec, &p, L4_T4REMOVE)) < 0) return rc;
  const int level = p.depth - 1;
  if (!sameEntry(t, p.node[level], p.pos[level], key, rec)) return R4_ENTRY;
  i4versionBump(t->index);
  rc = removeAt(t, &p, level, p.pos[level]);
  if (rc < 0) return rc;
  return i4cacheTrim(t->index);
}
