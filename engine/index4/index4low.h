// Internals shared by the index modules (index4*, tag4*, i4check, d4keys/d4seek/d4tag): cache
// life cycle, the version counter, tag set-up, and small key helpers. Not for callers outside the
// index code.
#pragma once

#include "engine/internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/index4/index4.h"

// Index set-up shared by opening and creation (engine/index4/index4open.cpp).
INDEX4* i4alloc(CODE4* c4, DATA4* data, const char* fullName);
void i4free(INDEX4* index);
void i4discard(INDEX4* index);  // closes the file (even with an error pending) and frees
int i4fullName(DATA4* data, const char* name, char* out, int size, long location);
INDEX4* i4findOpen(DATA4* data, const char* fullName);
void i4linkToData(INDEX4* index, DATA4* data);

// Node cache (engine/index4/index4cache.cpp).
int i4cacheInit(INDEX4* index);
void i4cacheFree(INDEX4* index);
int i4cacheTrim(INDEX4* index);  // between operations only
uint32_t i4cacheGeneration(const INDEX4* index);  // changes whenever a cached node is released
std::size_t i4cacheBytes(const INDEX4* index);

// Write combining of node images: consecutive nodes go out in one write.
struct I4WRITER {
  INDEX4* index;
  uint8_t* buf;
  unsigned cap;    // bytes
  uint64_t start;  // file position of buf[0]
  unsigned used;
};
int i4writerInit(I4WRITER* w, INDEX4* index, unsigned nodes);
// Room for the image of the node at pos (flushing what is pending when pos does not follow it).
int i4writerSlot(I4WRITER* w, uint64_t pos, uint8_t** image);
int i4writerFlush(I4WRITER* w);
void i4writerFree(I4WRITER* w);

// Marks a key change: the version counter becomes the last value read plus one.
void i4versionBump(INDEX4* index);
// Releases the cursors of every tag of the index (before a change that may free nodes).
void i4cursorsRelease(INDEX4* index);
// Record count of the index's data file (0 without a data handle), for fresh leaf packing.
unsigned long i4recCount(INDEX4* index);

// Tag set-up (engine/index4/tag4open.cpp): geometry from the header, scratch buffers, expressions.
int t4initGeometry(TAG4* tag, INDEX4* index);
int t4initExpressions(TAG4* tag, DATA4* data, long location);
void t4free(TAG4* tag);
// Unique setting given to a tag of an existing index from the context's errDefaultUnique.
short t4uniqueDefault(const TAG4* tag, CODE4* c4);

// One step of a descent: the root at depth 0 (through the tag's hint), else the child of entry pos
// of parent (through the parent's cached child pointers).
inline int i4nodeDown(TAG4* tag, int depth, NODE4* parent, int pos, NODE4** out) {
  return depth == 0 ? i4nodeAt(tag->index, tag, 0, tag->header.root, out)
                    : i4nodeChild(tag->index, tag, parent, pos, out);
}

// Held-back keys (engine/index4/tag4pending.cpp). A tag of an exclusively opened index without a unique
// rule takes added keys into a list (t4pendingAdd); t4settle puts them into the tree in key order,
// and runs before every descent, flush and check. t4pendingDrop forgets them (the tree is rebuilt).
bool t4defers(const TAG4* tag, short unique);
int t4pendingAdd(TAG4* tag, const uint8_t* key, uint32_t rec);
// Takes back the key of a new record that an append just added (t4remove otherwise): the key is
// still held back, last, unless the tag was read since.
int t4removeAdded(TAG4* tag, const uint8_t* key, uint32_t rec);
int t4settle(TAG4* tag);
int i4settle(INDEX4* index);
void t4pendingDrop(TAG4* tag);
// The path of the previous key of an ascending run of insertions, good while no node split on the
// way and the node cache released nothing.
struct T4FINGER {
  TAG4PATH path{};
  bool valid = false;
  uint32_t gen = 0;
};
// One key into the tree now, no unique rule, for keys put in in ascending order (engine/index4/tag4tree.cpp):
// a key that belongs in the leaf the previous one went into goes in without a descent from the root.
int t4insertKeyNext(TAG4* tag, T4FINGER* finger, const uint8_t* key, uint32_t rec);

// Tree descent for key maintenance and checks (engine/index4/tag4tree.cpp): fills path down to the leaf
// position of the first entry not less than (key, rec).
int t4descend(TAG4* tag, const uint8_t* key, uint32_t rec, TAG4PATH* path, long location);
// The same comparing only the first len key bytes, and record numbers only with useRec.
int t4descendPrefix(TAG4* tag, const uint8_t* key, unsigned len, uint32_t rec, bool useRec, TAG4PATH* path,
                    long location);
// Down the first (dir < 0) or last (dir > 0) child of every node to a leaf.
int t4descendEdge(TAG4* tag, int dir, TAG4PATH* path, long location);

// Builds (engine/index4/index4build.cpp): packs sorted keys into full leaves and branches written
// sequentially from *next; the root's stored offset is returned in *root.
struct I4BUILD;
int i4buildStart(INDEX4* index, TAG4* tag, unsigned long packCount, I4BUILD** out);
int i4buildAdd(I4BUILD* build, const uint8_t* key, uint32_t rec);
int i4buildFinish(I4BUILD* build, uint32_t* root);
void i4buildFree(I4BUILD* build);

// Record positioning through a tag (engine/index4/d4tagmove.cpp). d4tagStep moves the tag n entries in
// tag order (mirrored for descending tags); d4tagLand puts the data handle on the tag's current
// entry, passing over entries beyond the visible record count in direction dir (+1/-1, tag order):
// 0, or 3 (end of file) / 4 (beginning of file) when it runs out.
int d4tagStep(TAG4* tag, long n, long* moved);
int d4tagLand(DATA4* data, TAG4* tag, int dir);
// Seek check: lands the data handle on the tag's current entry, skipping stale entries (whose
// record no longer has that key); result is the positioning code of the seek (0, 2 or 3).
int d4tagSeekCheck(DATA4* data, TAG4* tag, int result, const uint8_t* key, unsigned len);
// Index version checks of every index of the handle.
int d4indexesRefresh(DATA4* data);

// Keeps a data handle's record buffer and position across a pass that reads every record into it.
struct I4SAVEDRECORD {
  DATA4* data;
  char* copy;
  long recNo;
  int bof, eof;
  explicit I4SAVEDRECORD(DATA4* d) : data(d), recNo(d->recNo), bof(d->bofFlag), eof(d->eofFlag) {
    copy = static_cast<char*>(std::malloc(d->dataFile->recLen + 1));
    if (copy) std::memcpy(copy, d->record, d->dataFile->recLen + 1);
  }
  ~I4SAVEDRECORD() {
    if (copy) std::memcpy(data->record, copy, data->dataFile->recLen + 1);
    std::free(copy);
    data->recNo = recNo;
    data->bofFlag = bof;
    data->eofFlag = eof;
  }
  I4SAVEDRECORD(const I4SAVEDRECORD&) = delete;
  I4SAVEDRECORD& operator=(const I4SAVEDRECORD&) = delete;
};
