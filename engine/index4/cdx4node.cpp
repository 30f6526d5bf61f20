// Node images of a .cdx tree: leaf packing, decoding and encoding of branch and compressed leaf
// nodes, and the exact byte accounting of leaf insertions, removals and widening.
#include "engine/index4/cdx4node.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/index4/cdx4format.h"
#include "engine/code4/code4.h"

namespace {

// Trailing pad bytes of a key, as the leaf stores them (limited by the trailing-count mask).
int trailOf(const CDX4GEOM* g, const CDX4PACK& p, const uint8_t* key) {
  // With noTrail set, no trailing pad bytes are ever dropped from a key.
  if (g->noTrail) return 0;
  int t = 0;
  // Counts pad bytes from the end. For "AB" plus 8 pads, t is 8; with trailBits 3 the mask 7 caps
  // it at 7, so one pad byte is stored.
  for (int i = g->keyLen - 1; i >= 0 && key[i] == g->pad; --i) ++t;
  const int mask = (1 << p.trailBits) - 1;
  return std::min(t, mask);
}

// Duplicate count of key after prev whose trailing count is prevTrail.
int dupOf(const CDX4GEOM* g, const CDX4PACK& p, const uint8_t* prev, int prevTrail, const uint8_t* key,
          int trail) {
  // The first key of a leaf never copies bytes; decode rejects a nonzero dup count there.
  if (!prev) return 0;
  int lcp = 0;
  while (lcp < g->keyLen && prev[lcp] == key[lcp]) ++lcp;
  const int mask = (1 << p.dupBits) - 1;
  // Capping by keyLen - trail keeps dup + trail within the key, which decode checks. Example with
  // keyLen 10: prev "ABC" plus 7 pads and key "ABD" plus 7 pads give lcp 2 and dup 2, so 1 byte is
  // stored. A key equal to prev gives min(10, 3, 3, mask) = 3 and stores 0 bytes.
  return std::min({lcp, g->keyLen - prevTrail, g->keyLen - trail, mask});
}

// Reads n little-endian bytes (n up to 8) into one number; storeLe writes them back in the same
// order.
uint64_t loadLe(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void storeLe(uint8_t* p, int n, uint64_t v) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Duplicate and trailing counts each get as many bits as keyLen needs. Record bits are at least
// 12, then raised until the entry is whole bytes. Example: keyLen 10 gives cb 4; 12 + 8 = 20
// rounds recBits to 16, total 24, so 3 bytes per entry.
CDX4PACK packFrom(unsigned keyLen, int recBits) {
  CDX4PACK p{};
  const int cb = cdx4bits(keyLen);
  p.dupBits = static_cast<uint8_t>(cb);
  p.trailBits = static_cast<uint8_t>(cb);
  if (recBits < 12) recBits = 12;
  int total = recBits + 2 * cb;
  if (total % 8) {
    recBits += 8 - total % 8;
    total = recBits + 2 * cb;
  }
  p.bytesPerEntry = static_cast<uint8_t>(total / 8);
  // Only the stored recBits field is capped at 32; bytesPerEntry keeps the uncapped total.
  p.recBits = static_cast<uint8_t>(std::min(recBits, 32));
  return p;
}

}  // namespace

// The number of significant bits: 0 gives 0, 10 gives 4, 255 gives 8 and 256 gives 9.
int cdx4bits(uint64_t v) {
  int b = 0;
  while (v) {
    ++b;
    v >>= 1;
  }
  return b;
}

uint32_t cdx4recMask(const CDX4PACK& p) {
  // From 32 bits upward, including widths that widening takes past 32, every uint32_t record
  // number fits.
  return p.recBits >= 32 ? 0xFFFFFFFFu : static_cast<uint32_t>((uint64_t{1} << p.recBits) - 1);
}

CDX4PACK cdx4packFresh(unsigned keyLen, unsigned long recCount) {
  const int tb = cdx4bits(keyLen);
  // extra is the number of bits that would bring 2 * tb up to a multiple of 8. Example: keyLen 7
  // gives tb 3 and extra 2. With 100000 records (17 bits), fresh packing starts at 19 record bits,
  // rounds to 26 and uses 4 bytes. cdx4packBuild with the same count starts at 17, rounds to 18
  // and uses 3 bytes.
  const int extra = ((-2 * tb) % 8 + 8) % 8;
  return packFrom(keyLen, cdx4bits(recCount) + extra);
}

CDX4PACK cdx4packBuild(unsigned keyLen, unsigned long count) {
  return packFrom(keyLen, cdx4bits(count));
}

unsigned cdx4nodeEntries(const CDX4GEOM* g) {
  // Room for the larger of a leaf's capacity and one more entry than a branch holds.
  return std::max(cdx4leafCapacity(g), cdx4branchCapacity(g) + 1);
}

int cdx4nodeReserve(NODE4* n, const CDX4GEOM* g, int entries) {
  if (entries <= n->capacity) return 0;
  const int most = static_cast<int>(cdx4nodeEntries(g));
  // A fixed node, or a request above the largest entry count, fails with E4_INDEX and the node is
  // left unchanged.
  if (!n->growable || entries > most) return E4_INDEX;
  // Half as much again, so that a node filled one key at a time is copied a few times only.
  const int cap = std::min(most, std::max(entries, n->capacity + n->capacity / 2 + 4));
  auto* ent = static_cast<uint8_t*>(std::malloc(cdx4nodeBytes(g, cap)));
  if (!ent) return E4_MEMORY;
  NODE4KID* kids = nullptr;
  // A kids array is reallocated only when the node already has one.
  if (n->kids && !(kids = static_cast<NODE4KID*>(std::malloc(sizeof(NODE4KID) * cap)))) {
    std::free(ent);
    return E4_MEMORY;
  }
  const int keep = std::min(n->nKeys, n->capacity);
  NODE4 grown = *n;
  grown.ent = ent;
  grown.capacity = cap;
  if (keep > 0) {
    std::memcpy(ent, n->ent, static_cast<size_t>(keep) * g->keyLen);
    // The record and child arrays are reached through grown, which carries the new block and
    // capacity, so they are copied to where the new capacity places them.
    std::memcpy(cdx4recs(&grown, g), cdx4recs(n, g), keep * 4u);
    std::memcpy(cdx4children(&grown, g), cdx4children(n, g), keep * 4u);
  }
  if (n->account) *n->account += cdx4nodeBytes(g, cap) - cdx4nodeBytes(g, n->capacity);
  std::free(n->ent);
  std::free(n->kids);
  n->ent = ent;
  n->capacity = cap;
  n->kids = kids;
  // The new kids array is uninitialised; a zero generation marks every cached child as absent.
  n->kidsGen = 0;
  return 0;
}

void cdx4leafInit(NODE4* n, const CDX4PACK& pack) {
  n->nKeys = 0;
  n->pack = pack;
  n->stored = 0;
  n->canonical = 1;
}

int cdx4leafStoredLen(const CDX4GEOM* g, const CDX4PACK& p, const uint8_t* prev, const uint8_t* key) {
  const int trail = trailOf(g, p, key);
  const int prevTrail = prev ? trailOf(g, p, prev) : 0;
  return g->keyLen - dupOf(g, p, prev, prevTrail, key, trail) - trail;
}

int cdx4leafFree(const NODE4* n, const CDX4GEOM* g) {
  // Free bytes are the area after the leaf's fixed start, minus fixed-size entries, minus stored
  // key bytes. These entries grow from the front while key bytes fill from the end.
  return static_cast<int>(g->nodeSize - kCdx4LeafStart) - n->nKeys * n->pack.bytesPerEntry - n->stored;
}

int cdx4leafNeed(const NODE4* n, const CDX4GEOM* g, int pos, const uint8_t* key, int* newStored) {
  const uint8_t* prev = pos > 0 ? cdx4key(n, g, pos - 1) : nullptr;
  const uint8_t* next = pos < n->nKeys ? cdx4key(n, g, pos) : nullptr;
  const int s = cdx4leafStoredLen(g, n->pack, prev, key);
  if (newStored) *newStored = s;
  int need = n->pack.bytesPerEntry + s;
  // Inserting between prev and next adds the key's entry and its stored bytes. next's stored
  // length also changes, because its predecessor becomes key instead of prev. Example with 3-byte
  // keys: prev "ABC", key "ABD" and next "ABE" need bytesPerEntry + 1.
  if (next) need += cdx4leafStoredLen(g, n->pack, key, next) - cdx4leafStoredLen(g, n->pack, prev, next);
  return need;
}

bool cdx4leafWiden(NODE4* n, const CDX4GEOM* g, uint32_t rec) {
  cdx4leafCanonical(n, g);
  while (rec > cdx4recMask(n->pack)) {
    // Each round adds one entry byte and 8 record bits, which costs one free byte per key.
    // Example: 16 record bits and rec 70000 need one round, giving 24 bits. It gives up at 8 bytes
    // per entry or when free space is short.
    if (n->pack.bytesPerEntry >= 8 || cdx4leafFree(n, g) < n->nKeys) return false;
    n->pack.bytesPerEntry++;
    n->pack.recBits = static_cast<uint8_t>(n->pack.recBits + 8);
  }
  return true;
}

void cdx4leafRecount(NODE4* n, const CDX4GEOM* g) {
  int total = 0;
  for (int i = 0; i < n->nKeys; ++i)
    total += cdx4leafStoredLen(g, n->pack, i ? cdx4key(n, g, i - 1) : nullptr, cdx4key(n, g, i));
  n->stored = total;
  n->canonical = 1;
}

int cdx4nodeInsertNeed(NODE4* n, const CDX4GEOM* g, int pos, const uint8_t* key, uint32_t rec, uint32_t child,
                       int need) {
  const unsigned kl = g->keyLen;
  // The key may point into this node: it is copied before anything moves.
  uint8_t keyCopy[256];
  std::vector<uint8_t> large;
  // Keys longer than 256 bytes are copied to the heap instead.
  if (kl > sizeof keyCopy) large.assign(key, key + kl);
  else std::memcpy(keyCopy, key, kl);
  // Reserving may move the entry block, which is why key was copied first.
  if (const int rc = cdx4nodeReserve(n, g, n->nKeys + 1)) return rc;
  // stored is adjusted by the key bytes only; leafFree counts the entry bytes through nKeys.
  if (cdx4isLeaf(n)) n->stored += need - n->pack.bytesPerEntry;
  const int after = n->nKeys - pos;
  std::memmove(cdx4key(n, g, pos + 1), cdx4key(n, g, pos), static_cast<size_t>(after) * kl);
  std::memmove(cdx4recs(n, g) + pos + 1, cdx4recs(n, g) + pos, after * 4u);
  // A leaf's child slots are never read: they are not moved.
  if (!cdx4isLeaf(n)) std::memmove(cdx4children(n, g) + pos + 1, cdx4children(n, g) + pos, after * 4u);
  cdx4setEntry(n, g, pos, kl > sizeof keyCopy ? large.data() : keyCopy, rec, child);
  // Cached child pointers move with their entries.
  if (n->kids && n->kidsGen) {
    std::memmove(n->kids + pos + 1, n->kids + pos, after * sizeof(NODE4KID));
    n->kids[pos] = NODE4KID{};
  }
  n->nKeys++;
  n->changed = 1;
  return 0;
}

int cdx4nodeInsert(NODE4* n, const CDX4GEOM* g, int pos, const uint8_t* key, uint32_t rec, uint32_t child) {
  int need = 0;
  if (cdx4isLeaf(n)) {
    cdx4leafCanonical(n, g);
    int s = 0;
    need = cdx4leafNeed(n, g, pos, key, &s);
  }
  return cdx4nodeInsertNeed(n, g, pos, key, rec, child, need);
}

void cdx4nodeRemove(NODE4* n, const CDX4GEOM* g, int pos) {
  if (cdx4isLeaf(n)) {
    cdx4leafCanonical(n, g);
    const uint8_t* prev = pos > 0 ? cdx4key(n, g, pos - 1) : nullptr;
    const uint8_t* cur = cdx4key(n, g, pos);
    const uint8_t* next = pos + 1 < n->nKeys ? cdx4key(n, g, pos + 1) : nullptr;
    // Computed before anything moves, since it reads cur. cur's stored bytes go, and next's length
    // is re-measured against prev instead of cur.
    int delta = -cdx4leafStoredLen(g, n->pack, prev, cur);
    if (next) delta += cdx4leafStoredLen(g, n->pack, prev, next) - cdx4leafStoredLen(g, n->pack, cur, next);
    n->stored += delta;
  }
  const int after = n->nKeys - pos - 1;
  std::memmove(cdx4key(n, g, pos), cdx4key(n, g, pos + 1), static_cast<size_t>(after) * g->keyLen);
  std::memmove(cdx4recs(n, g) + pos, cdx4recs(n, g) + pos + 1, after * 4u);
  if (!cdx4isLeaf(n)) std::memmove(cdx4children(n, g) + pos, cdx4children(n, g) + pos + 1, after * 4u);
  if (n->kids && n->kidsGen) std::memmove(n->kids + pos, n->kids + pos + 1, after * sizeof(NODE4KID));
  n->nKeys--;
  n->changed = 1;
}

int cdx4nodeMoveTail(NODE4* src, NODE4* dst, const CDX4GEOM* g, int first) {
  const int moved = src->nKeys - first;
  if (const int rc = cdx4nodeReserve(dst, g, moved)) return rc;
  std::memcpy(cdx4key(dst, g, 0), cdx4key(src, g, first), static_cast<size_t>(moved) * g->keyLen);
  std::memcpy(cdx4recs(dst, g), cdx4recs(src, g) + first, moved * 4u);
  if (!cdx4isLeaf(src)) std::memcpy(cdx4children(dst, g), cdx4children(src, g) + first, moved * 4u);
  dst->nKeys = moved;
  src->nKeys = first;
  src->changed = dst->changed = 1;
  // dst's earlier entries are overwritten by the tail.
  dst->kidsGen = 0;  // src keeps its first children where they were
  if (cdx4isLeaf(src)) {
    dst->pack = src->pack;
    // Both totals are recounted, because the first moved key loses its predecessor and is now
    // stored whole.
    cdx4leafRecount(src, g);
    cdx4leafRecount(dst, g);
  }
  return 0;
}

int cdx4nodeLowerBound(const NODE4* n, const CDX4GEOM* g, const uint8_t* key, unsigned len, uint32_t rec,
                       bool useRec) {
  // A shorter len compares only a prefix, so record numbers are used only when the whole key is
  // compared.
  const bool withRec = useRec && len == g->keyLen;
  auto below = [&](int i) {
    int c = cdx4bytesCompare(cdx4key(n, g, i), key, len);
    if (c == 0 && withRec) {
      const uint32_t r = cdx4rec(n, g, i);
      c = r < rec ? -1 : r > rec ? 1 : 0;
    }
    return c < 0;
  };
  int lo = 0, hi = n->nKeys;
  if (hi == 0) return 0;
  // The probes of the search below depend on each other; asking for every line of the keys first
  // lets their loads from memory overlap.
  const uint8_t* keys = n->ent;
  for (size_t at = 0, end = static_cast<size_t>(hi) * g->keyLen; at < end; at += 64) __builtin_prefetch(keys + at);
  // Keys added in ascending order (record numbers, directories in order) land after the last; a
  // seek (no record number) goes straight to the search, where the last key would be a miss more.
  if (useRec) {
    // Keys 10, 20, 30 searched for 40 return 3 after one comparison. Otherwise the last key is not
    // below, so hi - 1 is a valid upper bound.
    if (below(hi - 1)) return hi;
    --hi;
  }
  // Finds the first index whose key is not below the sought key and record.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (below(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int cdx4nodeDecode(NODE4* n, const CDX4GEOM* g, const uint8_t* image) {
  n->attr = cdx4get16(image);
  n->nKeys = cdx4get16(image + 2);
  n->left = cdx4get32(image + 4);
  n->right = cdx4get32(image + 8);
  n->changed = 0;
  n->stored = 0;
  n->canonical = 0;
  n->kidsGen = 0;
  n->pack = CDX4PACK{};
  // A node type above 3 is rejected before the entry block is sized.
  if (n->attr > 3) return E4_INDEX;
  if (const int rc = cdx4nodeReserve(n, g, n->nKeys)) return rc;
  const unsigned kl = g->keyLen;
  if (!cdx4isLeaf(n)) {
    if (static_cast<unsigned>(n->nKeys) > cdx4branchCapacity(g)) return E4_INDEX;
    const uint8_t* p = image + kCdx4BranchStart;
    for (int i = 0; i < n->nKeys; ++i, p += kl + 8)
      cdx4setEntry(n, g, i, p, cdx4get32be(p + kl), cdx4get32be(p + kl + 4));
    return 0;
  }
  CDX4PACK& pk = n->pack;
  pk.recBits = image[20];
  pk.dupBits = image[21];
  pk.trailBits = image[22];
  pk.bytesPerEntry = image[23];
  const int freeSpace = cdx4get16(image + 12);
  // An empty leaf that does carry packing is still checked below.
  if (n->nKeys == 0) {
    // An empty leaf may carry no packing; it receives a fresh one with its first key.
    if (pk.bytesPerEntry == 0) {
      n->canonical = 1;
      return 0;
    }
  }
  if (pk.bytesPerEntry < 2 || pk.bytesPerEntry > 8 || pk.dupBits > 8 || pk.trailBits > 8 || pk.recBits == 0 ||
      pk.recBits + pk.dupBits + pk.trailBits > 8 * pk.bytesPerEntry)
    return E4_INDEX;
  const unsigned area = g->nodeSize - kCdx4LeafStart;
  if (static_cast<unsigned>(n->nKeys) * pk.bytesPerEntry > area) return E4_INDEX;
  const uint64_t recMask = pk.recBits >= 64 ? ~uint64_t{0} : (uint64_t{1} << pk.recBits) - 1;
  const unsigned dupMask = (1u << pk.dupBits) - 1;
  const unsigned trailMask = (1u << pk.trailBits) - 1;
  const unsigned entriesEnd = kCdx4LeafStart + n->nKeys * pk.bytesPerEntry;
  // Keys are laid out from the node's end downward, each just below the previous one, mirroring
  // cdx4nodeEncode.
  unsigned keyPos = g->nodeSize;  // start of the previous key's stored bytes
  const uint8_t* prev = nullptr;
  for (int i = 0; i < n->nKeys; ++i) {
    const uint64_t v = loadLe(image + kCdx4LeafStart + i * pk.bytesPerEntry, pk.bytesPerEntry);
    const uint32_t rec = static_cast<uint32_t>(v & recMask);
    const unsigned dup = static_cast<unsigned>(v >> pk.recBits) & dupMask;
    const unsigned trail = static_cast<unsigned>(v >> (pk.recBits + pk.dupBits)) & trailMask;
    // A dup count on the first key would copy from no predecessor.
    if (dup + trail > kl || (i == 0 && dup != 0)) return E4_INDEX;
    const unsigned len = kl - dup - trail;
    // A key's bytes must not reach down into the entry array.
    if (keyPos < entriesEnd + len) return E4_INDEX;
    keyPos -= len;
    uint8_t* key = cdx4key(n, g, i);
    if (dup) std::memcpy(key, prev, dup);
    std::memcpy(key + dup, image + keyPos, len);
    // Dropped trailing bytes are restored as the geometry's pad byte.
    std::memset(key + dup + len, g->pad, trail);
    cdx4recs(n, g)[i] = rec;
    cdx4children(n, g)[i] = 0;
    n->stored += static_cast<int>(len);
    prev = key;
  }
  // The stored free-space count must equal the one recomputed from the decoded keys, or the node
  // is rejected.
  if (freeSpace != cdx4leafFree(n, g)) return E4_INDEX;
  return 0;
}

void cdx4nodeEncode(const NODE4* n, const CDX4GEOM* g, uint8_t* image) {
  std::memset(image, 0, g->nodeSize);
  cdx4put16(image, n->attr);
  cdx4put16(image + 2, static_cast<uint32_t>(n->nKeys));
  cdx4put32(image + 4, n->left);
  cdx4put32(image + 8, n->right);
  const unsigned kl = g->keyLen;
  if (!cdx4isLeaf(n)) {
    uint8_t* p = image + kCdx4BranchStart;
    for (int i = 0; i < n->nKeys; ++i, p += kl + 8) {
      std::memcpy(p, cdx4key(n, g, i), kl);
      cdx4put32be(p + kl, cdx4rec(n, g, i));
      cdx4put32be(p + kl + 4, cdx4child(n, g, i));
    }
    return;
  }
  const CDX4PACK& pk = n->pack;
  // A negative free count is written as 0.
  cdx4put16(image + 12, static_cast<uint32_t>(std::max(cdx4leafFree(n, g), 0)));
  // The masks in bytes 14-19 are written for the format; decode derives them again from the bit
  // counts at 20-22.
  cdx4put32(image + 14, cdx4recMask(pk));
  image[18] = static_cast<uint8_t>((1u << pk.dupBits) - 1);
  image[19] = static_cast<uint8_t>((1u << pk.trailBits) - 1);
  image[20] = pk.recBits;
  image[21] = pk.dupBits;
  image[22] = pk.trailBits;
  image[23] = pk.bytesPerEntry;
  unsigned keyPos = g->nodeSize;
  const uint8_t* prev = nullptr;
  int prevTrail = 0;
  for (int i = 0; i < n->nKeys; ++i) {
    const uint8_t* key = cdx4key(n, g, i);
    const int trail = trailOf(g, pk, key);
    const int dup = dupOf(g, pk, prev, prevTrail, key, trail);
    const unsigned len = kl - dup - trail;
    keyPos -= len;
    std::memcpy(image + keyPos, key + dup, len);
    // Record bits come first, then dup, then trail. With 16 record bits and 4 dup bits, rec 5, dup
    // 2 and trail 7 give 5 | 2 << 16 | 7 << 20.
    const uint64_t v = static_cast<uint64_t>(cdx4rec(n, g, i)) | (static_cast<uint64_t>(dup) << pk.recBits) |
                       (static_cast<uint64_t>(trail) << (pk.recBits + pk.dupBits));
    storeLe(image + kCdx4LeafStart + i * pk.bytesPerEntry, pk.bytesPerEntry, v);
    prev = key;
    prevTrail = trail;
  }
}
