// Branch and leaf nodes of a .cdx tree: the on-disk node layouts, leaf packing (bit widths of the
// packed entries), and a node held decoded in memory (NODE4) with entry insertion and removal that
// keeps the leaf's byte accounting exact. Pure memory work; callers raise -310 for bad images.
//
// Node, common start (little-endian):
//   | off | size | field                                                              |
//   |   0 |    2 | attributes: 0 branch, 1 root branch, 2 leaf, 3 root leaf           |
//   |   2 |    2 | number of keys                                                     |
//   |   4 |    4 | left neighbour offset, 0xFFFFFFFF when none                        |
//   |   8 |    4 | right neighbour offset, 0xFFFFFFFF when none                       |
// Branch: from 12, entries of key length + 8 bytes: key, record number (big-endian), child offset
//   (big-endian); entry i holds the greatest key of child i. Unused bytes are zero.
// Leaf:
//   |  12 |    2 | free space between the last entry and the key bytes                |
//   |  14 |    4 | record number mask                                                 |
//   |  18 |    1 | duplicate-count mask                                               |
//   |  19 |    1 | trailing-count mask                                                |
//   |  20 |    1 | record number bits                                                 |
//   |  21 |    1 | duplicate-count bits                                               |
//   |  22 |    1 | trailing-count bits                                                |
//   |  23 |    1 | bytes per entry                                                    |
//   |  24 |  ... | entries: little-endian integers of bytes-per-entry bytes; record number |
//   |     |      | in the low bits, then the duplicate count, then the trailing count  |
//   | end |  ... | key bytes, growing backwards from the end of the node               |
// A key stores only the bytes not shared with the previous key of its node (duplicate count) and
// not pad bytes at its end (trailing count); the first key of a node has duplicate count 0.
#pragma once

#include <cstdint>
#include <cstring>

// Bit widths of a leaf's packed entries. recBits may exceed 32 after widening (the mask saturates).
struct CDX4PACK {
  uint8_t recBits;
  uint8_t dupBits;
  uint8_t trailBits;
  uint8_t bytesPerEntry;  // 0: the leaf has no packing yet
};

// What a node needs to know about its tree.
struct CDX4GEOM {
  uint16_t keyLen;
  uint32_t nodeSize;  // 512, or the block size of the extension
  uint8_t pad;        // blank for character keys under machine collation and the directory, else 0
  uint8_t noTrail;    // trailing counts are always 0 (compatibility 26 with a filter)
};

constexpr unsigned kCdx4LeafStart = 24;
constexpr unsigned kCdx4BranchStart = 12;

enum : uint16_t { kCdx4AttrBranch = 0, kCdx4AttrRoot = 1, kCdx4AttrLeaf = 2 };

// Number of significant bits of v (0 for 0).
int cdx4bits(uint64_t v);
uint32_t cdx4recMask(const CDX4PACK& p);
// Packing of a leaf (re)initialised outside a build, for a data file of recCount records.
CDX4PACK cdx4packFresh(unsigned keyLen, unsigned long recCount);
// Packing of the leaves of a bottom-up build (count: records, or tags * 1024 for the directory).
CDX4PACK cdx4packBuild(unsigned keyLen, unsigned long count);

inline unsigned cdx4branchCapacity(const CDX4GEOM* g) { return (g->nodeSize - 12) / (g->keyLen + 8u); }
// Most entries a leaf can hold (two bytes per entry at least), plus room for one pending insert.
inline unsigned cdx4leafCapacity(const CDX4GEOM* g) { return (g->nodeSize - kCdx4LeafStart) / 2 + 1; }

struct NODE4;
// A cached child of a branch entry, with where its keys were when it was cached: a descent asks
// for them while the child itself is still on its way (a hint only; the child may have moved them).
struct NODE4KID {
  NODE4* node;
  const uint8_t* keys;
};

// One node decoded into arrays of its entries: the keys side by side (so that a search reads only
// keys), then the record numbers, then the child offsets (both native).
struct NODE4 {
  uint32_t offset;  // byte offset of the node in the file
  uint16_t attr;
  int nKeys;
  uint32_t left, right;
  CDX4PACK pack;    // leaves only
  int stored;       // leaves: total key bytes stored in the node image
  int canonical;    // leaves: stored counts this writer's encoding (else the image as read)
  int changed;      // must be written back
  int capacity;     // entries the buffer can hold
  uint8_t* ent;     // capacity * keyLen key bytes, capacity record numbers, capacity child offsets
  // A growable buffer is the node's own (malloc'ed, grown by cdx4nodeReserve, freed by the owner of
  // the node); growth is added to *account when set. A fixed buffer holds cdx4nodeEntries entries.
  uint8_t growable;
  size_t* account;
  // Branches: the cached nodes of the children by entry, kept by the node cache and valid while
  // kidsGen equals the cache's generation; moving entries invalidates them (kidsGen 0).
  NODE4KID* kids;
  uint32_t kidsGen;
};

inline bool cdx4isLeaf(const NODE4* n) { return (n->attr & kCdx4AttrLeaf) != 0; }
inline bool cdx4isRoot(const NODE4* n) { return (n->attr & kCdx4AttrRoot) != 0; }
inline unsigned cdx4stride(const CDX4GEOM* g) { return g->keyLen + 8u; }  // bytes per entry in all
inline uint8_t* cdx4key(const NODE4* n, const CDX4GEOM* g, int i) { return n->ent + i * g->keyLen; }
inline size_t cdx4keysBytes(const CDX4GEOM* g, int entries) { return (static_cast<size_t>(entries) * g->keyLen + 7) & ~size_t{7}; }
// Bytes of a node buffer for that many entries (keys, then aligned record numbers and children).
inline size_t cdx4nodeBytes(const CDX4GEOM* g, int entries) { return cdx4keysBytes(g, entries) + entries * size_t{8}; }
inline uint32_t* cdx4recs(const NODE4* n, const CDX4GEOM* g) {
  return reinterpret_cast<uint32_t*>(n->ent + cdx4keysBytes(g, n->capacity));
}
inline uint32_t* cdx4children(const NODE4* n, const CDX4GEOM* g) { return cdx4recs(n, g) + n->capacity; }
inline uint32_t cdx4rec(const NODE4* n, const CDX4GEOM* g, int i) { return cdx4recs(n, g)[i]; }
// Branches only: a leaf's child slots hold nothing meaningful.
inline uint32_t cdx4child(const NODE4* n, const CDX4GEOM* g, int i) { return cdx4children(n, g)[i]; }
inline void cdx4setEntry(NODE4* n, const CDX4GEOM* g, int i, const uint8_t* key, uint32_t rec,
                         uint32_t child) {
  std::memcpy(cdx4key(n, g, i), key, g->keyLen);
  cdx4recs(n, g)[i] = rec;
  cdx4children(n, g)[i] = child;
}

// Entries needed by a node buffer of this geometry (the larger of leaf and branch capacity + 1).
unsigned cdx4nodeEntries(const CDX4GEOM* g);
// Makes room for `entries` entries, growing a growable buffer (entries past nKeys are undefined
// afterwards; cached child pointers are dropped). 0, -920 without memory, -310 beyond any node.
[[nodiscard]] int cdx4nodeReserve(NODE4* n, const CDX4GEOM* g, int entries);

// Decodes a node image. Returns 0, or -310 when the image breaks the layout (attributes, key count
// against capacity, packing widths, counts that overrun the key or the node, free space).
int cdx4nodeDecode(NODE4* n, const CDX4GEOM* g, const uint8_t* image);
// Writes the node image (nodeSize bytes).
void cdx4nodeEncode(const NODE4* n, const CDX4GEOM* g, uint8_t* image);

// Makes n an empty leaf with the given packing (attributes kept or set by the caller).
void cdx4leafInit(NODE4* n, const CDX4PACK& pack);

// Compares len bytes as unsigned bytes (memcmp's order), eight at a time.
inline int cdx4bytesCompare(const uint8_t* a, const uint8_t* b, unsigned len) {
  while (len >= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    a += 8, b += 8, len -= 8;
  }
  if (len >= 4) {
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    if (x != y) return __builtin_bswap32(x) < __builtin_bswap32(y) ? -1 : 1;
    a += 4, b += 4, len -= 4;
  }
  for (; len; --len, ++a, ++b)
    if (*a != *b) return *a < *b ? -1 : 1;
  return 0;
}

// Compares two keys as unsigned bytes, then record numbers.
inline int cdx4compare(const CDX4GEOM* g, const uint8_t* a, uint32_t ra, const uint8_t* b, uint32_t rb) {
  const int c = cdx4bytesCompare(a, b, g->keyLen);
  if (c) return c;
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

// Leaf accounting. Stored key bytes of key after prev (null for the first key of a node).
int cdx4leafStoredLen(const CDX4GEOM* g, const CDX4PACK& p, const uint8_t* prev, const uint8_t* key);
int cdx4leafFree(const NODE4* n, const CDX4GEOM* g);
// Bytes the leaf must have free to take key at pos (entry + stored bytes + the change of the next
// key's stored bytes), and the stored bytes of the new key alone.
int cdx4leafNeed(const NODE4* n, const CDX4GEOM* g, int pos, const uint8_t* key, int* newStored);
// Widens the leaf until rec fits its record-number mask: false when the free space is short.
bool cdx4leafWiden(NODE4* n, const CDX4GEOM* g, uint32_t rec);
// Recomputes n->stored from the entries in this writer's encoding; cdx4leafCanonical does so once
// after a decode (another writer may have packed the keys differently). Call it before room checks.
void cdx4leafRecount(NODE4* n, const CDX4GEOM* g);
inline void cdx4leafCanonical(NODE4* n, const CDX4GEOM* g) {
  if (!n->canonical) cdx4leafRecount(n, g);
}

// Entry insertion and removal. For leaves these keep n->stored exact; room in bytes is the caller's
// check. Insertion and moving grow the buffer as needed: they return 0, or the code of
// cdx4nodeReserve with the nodes unchanged.
[[nodiscard]] int cdx4nodeInsert(NODE4* n, const CDX4GEOM* g, int pos, const uint8_t* key, uint32_t rec,
                                 uint32_t child);
// The same with the need cdx4leafNeed gave for this leaf insertion (not computed again).
[[nodiscard]] int cdx4nodeInsertNeed(NODE4* n, const CDX4GEOM* g, int pos, const uint8_t* key, uint32_t rec,
                                     uint32_t child, int need);
void cdx4nodeRemove(NODE4* n, const CDX4GEOM* g, int pos);
// Moves the entries from first on to the (empty) node dst, which takes src's packing.
[[nodiscard]] int cdx4nodeMoveTail(NODE4* src, NODE4* dst, const CDX4GEOM* g, int first);

// Position of the first entry not less than (key, rec) by binary search, comparing the first len
// key bytes only (len <= keyLen) and record numbers only when len == keyLen and useRec is set.
int cdx4nodeLowerBound(const NODE4* n, const CDX4GEOM* g, const uint8_t* key, unsigned len, uint32_t rec,
                       bool useRec);
