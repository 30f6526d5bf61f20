// The index validator: a full walk of every tree (order, counts, parent keys, levels, neighbour
// links), the free list, and the comparison of each tag with the keys of the records.
#include "engine/index4/i4check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/index4/index4low.h"

namespace {

// Shared by every tree walk and the free-list check: live gathers the node offsets of all trees
// walked so far, so a node shared by two trees and a free node still in a tree are both caught,
// and failed marks that report->problem already holds a message.
struct Checker {
  INDEX4* i4;
  I4CHECK* report;
  std::unordered_set<uint32_t> live;  // nodes of every tree walked so far
  bool failed = false;

  // Only the first problem's text is kept; every call returns E4_INDEX so that callers can return
  // it directly and the walk stops there.
  int fail(const char* fmt, ...) {
    if (!failed) {
      va_list ap;
      va_start(ap, fmt);
      std::vsnprintf(report->problem, sizeof report->problem, fmt, ap);
      va_end(ap);
      failed = true;
    }
    return E4_INDEX;
  }
};

// At most 24 bytes are shown (48 hex digits), then ".." marks a longer key; a 30-byte key gives 48
// digits and "..". b holds two digits and the terminator.
std::string hex(const uint8_t* key, unsigned len) {
  std::string s;
  char b[4];
  for (unsigned i = 0; i < len && i < 24; ++i) {
    std::snprintf(b, sizeof b, "%02X", key[i]);
    s += b;
  }
  if (len > 24) s += "..";
  return s;
}

// One tree: its entries in order and the offsets of each level from left to right.
struct TreeWalk {
  Checker* ck;
  TAG4* t;
  const char* name;
  std::vector<std::vector<uint32_t>> levels;
  int leafDepth = -1;
  long nodes = 0;
  std::vector<uint8_t> keys;  // all entries' keys, in order
  std::vector<uint32_t> recs;

  // Depth-first walk from the root. maxKey/maxRec are the parent's entry for this node (null only
  // for the root), which must equal the node's greatest entry. Leaves are reached left to right,
  // so keys/recs end up holding the tag's entries in tree order.
  int node(uint32_t off, int depth, bool root, const uint8_t* maxKey, uint32_t maxRec) {
    const CDX4GEOM* g = &t->geom;
    if (depth >= kTag4MaxDepth) return ck->fail("tag %s: tree deeper than %d levels", name, kTag4MaxDepth);
    // The offset joins live before the read: a node met again in this tree or an earlier one fails
    // here, which also ends a loop in a corrupt tree.
    if (!ck->live.insert(off).second) return ck->fail("tag %s: node %u reached twice", name, off);
    NODE4* n = nullptr;
    int rc = i4nodeGet(ck->i4, t, off, &n);
    if (rc < 0) {
      ck->fail("tag %s: node %u cannot be read (%d)", name, off, rc);
      return rc;
    }
    ++nodes;
    if (cdx4isRoot(n) != root) return ck->fail("tag %s: node %u has attributes %u", name, off, n->attr);
    // Children are visited in entry order, so each level's list is its nodes from left to right,
    // as links() needs.
    if (static_cast<int>(levels.size()) <= depth) levels.resize(depth + 1);
    levels[depth].push_back(off);
    // Only a root that is also a leaf may be empty, as in an empty tag.
    if (n->nKeys == 0 && !(root && cdx4isLeaf(n))) return ck->fail("tag %s: node %u is empty", name, off);
    for (int i = 1; i < n->nKeys; ++i)
      if (cdx4compare(g, cdx4key(n, g, i - 1), cdx4rec(n, g, i - 1), cdx4key(n, g, i), cdx4rec(n, g, i)) >= 0)
        return ck->fail("tag %s: node %u entries %d and %d out of order", name, off, i - 1, i);
    if (maxKey && n->nKeys > 0) {
      const int last = n->nKeys - 1;
      if (std::memcmp(cdx4key(n, g, last), maxKey, g->keyLen) != 0 || cdx4rec(n, g, last) != maxRec)
        return ck->fail("tag %s: parent entry of node %u is %s/%u, its greatest entry %s/%u", name, off,
                        hex(maxKey, g->keyLen).c_str(), maxRec, hex(cdx4key(n, g, last), g->keyLen).c_str(),
                        cdx4rec(n, g, last));
    }
    if (cdx4isLeaf(n)) {
      if (leafDepth >= 0 && leafDepth != depth) return ck->fail("tag %s: leaves at depths %d and %d", name, leafDepth, depth);
      leafDepth = depth;
      // The last entry collected so far must sort below this leaf's first entry; together with the
      // check inside each node, this makes the whole entry sequence strictly ascending.
      if (n->nKeys > 0 && !recs.empty() &&
          cdx4compare(g, keys.data() + (recs.size() - 1) * g->keyLen, recs.back(), cdx4key(n, g, 0), cdx4rec(n, g, 0)) >= 0)
        return ck->fail("tag %s: leaf %u starts below the leaf before it", name, off);
      for (int i = 0; i < n->nKeys; ++i) {
        keys.insert(keys.end(), cdx4key(n, g, i), cdx4key(n, g, i) + g->keyLen);
        recs.push_back(cdx4rec(n, g, i));
      }
      return 0;
    }
    // Children are read one at a time: copy each entry first (reading may not move n, but keep
    // the walk independent of that).
    std::vector<uint8_t> entry(g->keyLen);
    for (int i = 0; i < n->nKeys; ++i) {
      std::memcpy(entry.data(), cdx4key(n, g, i), g->keyLen);
      const uint32_t rec = cdx4rec(n, g, i);
      // Each child is checked against the entry that points to it; the first nonzero result ends
      // the walk.
      if ((rc = node(cdx4child(n, g, i), depth + 1, false, entry.data(), rec)) != 0) return rc;
    }
    return 0;
  }

  // Runs after a complete walk. On level [5, 9, 12], node 9 must link 5/12, and the end nodes must
  // hold kCdx4NoNode on their outer side.
  int links() {
    for (size_t d = 0; d < levels.size(); ++d) {
      const std::vector<uint32_t>& lv = levels[d];
      for (size_t k = 0; k < lv.size(); ++k) {
        NODE4* n = nullptr;
        const int rc = i4nodeGet(ck->i4, t, lv[k], &n);
        if (rc < 0) return rc;
        const uint32_t left = k == 0 ? kCdx4NoNode : lv[k - 1];
        const uint32_t right = k + 1 == lv.size() ? kCdx4NoNode : lv[k + 1];
        if (n->left != left || n->right != right)
          return ck->fail("tag %s: node %u links %08X/%08X, expected %08X/%08X", name, lv[k], n->left, n->right,
                          left, right);
      }
    }
    return 0;
  }
};

// Follows the chain from the directory header until 0, reading each link's 4 bytes from the file.
// Must run after every tree is walked, so that live is complete.
int freeList(Checker& ck) {
  INDEX4* i4 = ck.i4;
  std::unordered_set<uint32_t> seen;
  uint32_t off = i4->dirTag.header.freeList;
  while (off != 0) {
    if (i4nodePos(i4, off) == 0) return ck.fail("free list: node %u outside the file", off);
    if (ck.live.count(off)) return ck.fail("free list: node %u is part of a tree", off);
    if (!seen.insert(off).second) return ck.fail("free list: cycle at node %u", off);
    uint8_t link[4];
    const int rc = file4readAll(&i4->file, static_cast<uint64_t>(off) * i4->multiplier, link, 4);
    // A negative rc is a file error passed on; a positive one is a short read, reported as a
    // problem.
    if (rc != 0) return rc < 0 ? rc : ck.fail("free list: node %u unreadable", off);
    off = cdx4get32(link);
  }
  ck.report->freeNodes = static_cast<long>(seen.size());
  return 0;
}

// Compares a tag's entries with the keys of the records.
int compareRecords(Checker& ck, TreeWalk& w, DATA4* data) {
  TAG4* t = w.t;
  const unsigned kl = t->geom.keyLen;
  DATA4FILE* dfile = data->dataFile;
  const long count = d4recCount(data);
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recs;
  {
    I4SAVEDRECORD saved(data);
    // Every record is read straight into the record buffer and keyed; only records for which
    // t4recordKey returns 1 (a key that passes the filter) become expected entries.
    for (long r = 1; r <= count; ++r) {
      int rc = file4readAll(&dfile->file, d4recordPosition(data, r), data->record, dfile->recLen);
      // A positive rc from the read becomes -1.
      if (rc != 0) return rc < 0 ? rc : -1;
      data->recNo = r;
      const uint8_t* key = nullptr;
      rc = t4recordKey(t, &key);
      if (rc < 0) return rc;
      if (rc == 1) {
        keys.insert(keys.end(), key, key + kl);
        recs.push_back(static_cast<uint32_t>(r));
      }
    }
  }
  // Expected entries in (key, record) order.
  std::vector<size_t> order(recs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Index order sorted by key bytes, then by record number, so that it lines up with the tag's
  // entries.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int c = std::memcmp(&keys[a * kl], &keys[b * kl], kl);
    return c < 0 || (c == 0 && recs[a] < recs[b]);
  });
  const bool unique = (t->header.typeCode & (kCdx4TypeUnique | kCdx4TypeCandidate)) != 0;
  auto expKey = [&](size_t i) { return &keys[order[i] * kl]; };
  auto expRec = [&](size_t i) { return recs[order[i]]; };
  if (!unique) {
    // Exactly the expected entries.
    const size_t n = std::min(order.size(), w.recs.size());
    // Both sequences are sorted, so the first difference decides: an expected entry sorting lower
    // is missing from the tag, an actual one sorting lower has no record behind it.
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* akey = &w.keys[i * kl];
      const int c = cdx4compare(&t->geom, expKey(i), expRec(i), akey, w.recs[i]);
      if (c < 0) return ck.fail("tag %s: record %u has key %s, missing from the tag", w.name, expRec(i), hex(expKey(i), kl).c_str());
      if (c > 0) return ck.fail("tag %s: entry %s/%u does not match its record", w.name, hex(akey, kl).c_str(), w.recs[i]);
    }
    if (order.size() > n) return ck.fail("tag %s: record %u has key %s, missing from the tag", w.name, expRec(n), hex(expKey(n), kl).c_str());
    if (w.recs.size() > n) return ck.fail("tag %s: entry %s/%u has no record", w.name, hex(&w.keys[n * kl], kl).c_str(), w.recs[n]);
    return 0;
  }
  // Unique: each distinct key once, held by one of the records that have it.
  size_t e = 0;
  for (size_t a = 0; a < w.recs.size(); ++a) {
    const uint8_t* akey = &w.keys[a * kl];
    if (e >= order.size() || std::memcmp(expKey(e), akey, kl) != 0) {
      // Expected key below the tag's key: a record's key was skipped by the tag; otherwise the tag
      // holds a key that no record gives.
      if (e < order.size() && std::memcmp(expKey(e), akey, kl) < 0)
        return ck.fail("tag %s: record %u has key %s, missing from the tag", w.name, expRec(e), hex(expKey(e), kl).c_str());
      return ck.fail("tag %s: entry %s/%u has no record with that key", w.name, hex(akey, kl).c_str(), w.recs[a]);
    }
    bool found = false;
    for (; e < order.size() && std::memcmp(expKey(e), akey, kl) == 0; ++e)
      if (expRec(e) == w.recs[a]) found = true;
    if (!found) return ck.fail("tag %s: entry %s/%u does not match its record", w.name, hex(akey, kl).c_str(), w.recs[a]);
  }
  if (e < order.size()) return ck.fail("tag %s: record %u has key %s, missing from the tag", w.name, expRec(e), hex(expKey(e), kl).c_str());
  return 0;
}

// The links are checked only after a clean walk; the statistics are filled in even after a
// failure, from what was walked. The directory gets no data and has no expression, so it is never
// compared with records.
int checkTree(Checker& ck, TAG4* t, const char* name, DATA4* data, I4CHECKTAG* out) {
  TreeWalk w{&ck, t, name, {}, -1, 0, {}, {}};
  int rc = w.node(t->header.root, 0, true, nullptr, 0);
  if (rc == 0) rc = w.links();
  if (out) {
    std::snprintf(out->name, sizeof out->name, "%s", name);
    out->keys = static_cast<long>(w.recs.size());
    out->depth = static_cast<int>(w.levels.size());
    out->nodes = w.nodes;
  }
  if (rc == 0 && data && t->expr) rc = compareRecords(ck, w, data);
  return rc;
}

}  // namespace

// The report is cleared first, so it reads empty even when i4 is null. The directory is walked
// before the tags so that its nodes join live too.
int i4check(INDEX4* i4, DATA4* data, I4CHECK* report) {
  std::memset(report, 0, sizeof *report);
  if (!i4) return E4_PARM_NULL;
  Checker ck{i4, report, {}, false};
  i4cursorsRelease(i4);
  int rc = i4->locked ? 0 : i4versionCheck(i4);
  if (rc == 0) rc = i4settle(i4);
  if (rc == 0 && !i4->singleTag) rc = checkTree(ck, &i4->dirTag, "(directory)", nullptr, nullptr);
  for (TAG4* t = i4->tags; t && rc == 0; t = t->next) {
    // Statistics go to the first 64 slots only, yet tags counts every tag, including one that
    // failed.
    I4CHECKTAG* slot = report->tags < 64 ? &report->tag[report->tags] : nullptr;
    rc = checkTree(ck, t, t->alias, data, slot);
    report->tags++;
  }
  if (rc == 0) rc = freeList(ck);
  // The cache is trimmed whatever happened before; its error is reported only when nothing else
  // went wrong.
  const int trc = i4cacheTrim(i4);
  if (rc == 0 && trc < 0) rc = trc;
  if (ck.failed && rc == 0) rc = E4_INDEX;
  // A recorded problem wins over any later error code.
  return ck.failed ? E4_INDEX : rc;
}
