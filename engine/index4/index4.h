// Open compound indexes (INDEX4) and their tags (TAG4): opening and closing a .cdx, the per-index
// cache of decoded nodes, the version counter that tells a handle its cached nodes are stale, node
// allocation with the free list, and the public i4/t4 operations. The file format is in
// cdx4format.h and cdx4node.h; key maintenance in tag4tree.cpp, navigation in tag4nav.cpp,
// creation and reindex in index4create.cpp.
// Folder index4/ also holds the table's index hooks (d4keys.h), the sort of index builds and the
// validator. Calls the file layer, expressions and the data-file code; one caller thread per handle.
//
// Every node read is checked before use (engine/index4/cdx4node.cpp) and every child or neighbour offset
// must lie block-aligned inside the file; descents stop at kTag4MaxDepth levels and walks along
// neighbour links require strictly increasing entries, so a corrupt file gives -310 with its name
// and never an out-of-bounds access or an endless loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/index4/cdx4format.h"
#include "engine/index4/cdx4node.h"
#include "engine/data4/data4.h"
#include "engine/expr4/expr4.h"
#include "engine/file4/file4.h"

struct TAG4INFO;
struct I4CACHE;  // decoded-node cache of one index (engine/index4/index4cache.cpp)
struct T4PENDING;  // keys held back from a tag's tree (engine/index4/tag4pending.cpp)

constexpr int kTag4MaxDepth = 32;

// A position in a tag: the chain of nodes from the root to a leaf entry. Each node is pinned in the
// index's cache while it is part of the chain. Only the leaf level is kept after a walk along the
// neighbour links (depth is then 1 and node[0] is the leaf).
struct TAG4PATH {
  NODE4* node[kTag4MaxDepth];
  int pos[kTag4MaxDepth];
  int depth;
};

// Where a tag's cursor stands.
enum : int { T4_NONE = 0, T4_ON = 1, T4_EOF = 2, T4_BOF = 3 };

struct TAG4 {
  INDEX4* index;
  TAG4* next;             // next tag of the index, in header order
  char alias[kCdx4TagNameMax + 1];  // name, upper case
  CDX4HEADER header;      // as read or built
  uint32_t headerPos;     // byte offset of the header in the file
  CDX4GEOM geom;
  EXPR4* expr;            // key expression (null for the tag directory)
  EXPR4* filter;          // filter or null
  EXPR4KEYINFO keyInfo;   // key routines of the expression
  short unique;           // unique setting (0, 20, 25, -340, 15, -360)
  int descending;         // walked in reverse
  int rootChanged;        // header root to be rewritten
  uint8_t* keyBuf;        // scratch: a search key (keyLen bytes)
  uint8_t* seekBuf;       // scratch of the seeks: the search key kept while keyBuf is reused
  uint8_t* bumpBuf;       // scratch of descending seeks: the search key plus one
  // Cursor, with a copy of its entry so that it can be found again after the nodes went stale.
  TAG4PATH path;
  int state;              // T4_NONE, T4_ON, T4_EOF, T4_BOF
  uint8_t* curKey;        // keyLen bytes
  uint32_t curRec;
  int added;              // the append in progress added a key here (undone on a refusal)
  // The nodes of the last descent, by level, valid while hintGen equals the cache's generation
  // (which changes whenever a cached node is released): a descent takes them without a look-up.
  NODE4* hint[kTag4MaxDepth];
  uint32_t hintGen;
  T4PENDING* pending;     // keys not in the tree yet, or null
  int inOrder;            // keys are being put in in ascending order (splits fill nodes)
};

struct INDEX4 {
  CODE4* c4;
  DATA4* data;            // owning data handle (null for a raw index opened by tests and tools)
  INDEX4* next;           // next index of the data handle
  FILE4 file;
  char* fileName;         // owned full name
  int isProduction;
  int singleTag;          // a single-tag file: the header at 0 is the tag, no directory
  TAG4 dirTag;            // the tag directory (compound files)
  TAG4* tags;             // tags in header order
  int numTags;
  uint32_t nodeSize;      // 512, or the block size of the extension
  uint32_t multiplier;    // stored offsets are byte offsets / multiplier
  uint64_t eof;           // where the next node from the end of the file goes
  uint64_t fileLen;       // file length as last known
  uint32_t versionRead;   // version counter as last read from the file
  uint32_t versionWritten;
  int headerChanged;      // the directory header's first 16 bytes must be rewritten
  int locked;             // index lock held: no version checks needed
  int changed;            // keys were changed since the last flush
  I4CACHE* cache;
  uint8_t* nodeImage;     // one node image for reads and writes
};

// Opening and closing. i4open opens the named index for data (the production index when the name
// is null); i4close refuses the production index (-1090). i4openFile opens an index without a data
// handle (tags get no expressions; tests and tools walk such an index).
INDEX4* i4open(DATA4* data, const char* fileName);
int i4close(INDEX4* index);
int i4closeLow(INDEX4* index);  // closes any index, production or not
INDEX4* i4openFile(CODE4* c4, const char* fileName);
// Writes changed nodes and the headers that changed.
int i4flush(INDEX4* index);
// Index lock: taken before the first change; re-reads the version so that stale nodes are dropped.
int i4lock(INDEX4* index);
int i4unlock(INDEX4* index);
// Compares the file's version counter with the one last seen and drops stale nodes: 0 or an error.
int i4versionCheck(INDEX4* index);
TAG4* i4tag(INDEX4* index, const char* name);
const char* i4fileName(const INDEX4* index);

// Creation and rebuild (engine/index4/index4create.cpp).
INDEX4* i4create(DATA4* data, const char* fileName, const TAG4INFO* tags);
int i4reindex(INDEX4* index);

// Tags.
int t4unique(const TAG4* tag);
int t4uniqueSet(TAG4* tag, short unique);
const char* t4alias(const TAG4* tag);
const char* t4exprSource(const TAG4* tag);
const char* t4filterSource(const TAG4* tag);  // null when none
int t4keyLen(const TAG4* tag);
// The key of the current record for this tag; 1 when the record passes the filter (key set), 0 when
// it has no key in this tag, or an error.
int t4recordKey(TAG4* tag, const uint8_t** key);
// The key of the current record without looking at the filter: 1 (key set) or an error.
int t4recordKeyUnfiltered(TAG4* tag, const uint8_t** key);

// Key maintenance (tag4tree.cpp): t4add → 0, 20, 25 or an error; t4remove → 0, 5 or an error.
int t4add(TAG4* tag, const uint8_t* key, unsigned long recNo, short unique);
int t4remove(TAG4* tag, const uint8_t* key, unsigned long recNo);

// Navigation over keys (engine/index4/tag4nav.cpp). Positions are in ascending key order; the d4 layer
// mirrors them for descending tags. t4seekKey: 0 found (the first len bytes equal), 2 positioned on
// a greater key, 3 after the last key. t4go: exact key and record: 0 or 3/2 as t4seekKey.
int t4seekKey(TAG4* tag, const uint8_t* key, unsigned len);
int t4go(TAG4* tag, const uint8_t* key, unsigned long recNo);
int t4first(TAG4* tag);  // 0, or 3 when the tag is empty
int t4last(TAG4* tag);   // 0, or 3 when the tag is empty
// Moves n entries (negative: backwards); *moved receives the entries actually moved. The cursor
// stays on the last entry reached.
int t4step(TAG4* tag, long n, long* moved);
// Current entry (cursor state T4_ON).
const uint8_t* t4curKey(const TAG4* tag);
unsigned long t4curRecNo(const TAG4* tag);
void t4cursorRelease(TAG4* tag);

// Node access for the tree code, the builder and the checker (engine/index4/index4cache.cpp).
int i4nodeGet(INDEX4* index, TAG4* tag, uint32_t stored, NODE4** out);  // stored offset (÷ multiplier)
// i4nodeGet for level depth of a descent, taking the tag's hint for that level when it still holds.
int i4nodeAt(INDEX4* index, TAG4* tag, int depth, uint32_t stored, NODE4** out);
// The child of entry i of a branch, through the branch's cached child pointers when they hold.
int i4nodeChild(INDEX4* index, TAG4* tag, NODE4* branch, int i, NODE4** out);
int i4nodeNew(INDEX4* index, TAG4* tag, NODE4** out);                    // free list or end of file
int i4nodeFree(INDEX4* index, TAG4* tag, NODE4* node);                   // onto the free list
void i4nodePin(INDEX4* index, NODE4* node);
void i4nodeUnpin(INDEX4* index, NODE4* node);
int i4nodesWrite(INDEX4* index);    // writes every changed cached node
void i4nodesDrop(INDEX4* index);    // forgets every cached node (changes are lost)
// Byte offset of a stored node offset, or 0 when it does not name a whole block inside the file.
uint64_t i4nodePos(const INDEX4* index, uint32_t stored);
// Raises -310 "Not a Correct Index File" with the file name at location; returns -310.
int i4corrupt(INDEX4* index, long location);

// Keys of appended records are held back from the trees of an exclusively opened index up to the
// context's memHeldBackKeys per tag; decoded nodes of all the indexes of a context's open tables are
// kept up to its memIndexCache (an index opened without a table counts alone).

// The key of the current record for a tag: evaluates the tag's key expression with its key routines
// and returns the key length (the key stays valid until the next evaluation).
int expr4key(EXPR4* expr, char** key, TAG4* tag);

// Data handle operations through tags (d4tag.cpp, d4seek.cpp). The navigation results
// are those of engine/code4/code4.h: 0 found, 2 after, 3 end of file, 4 beginning of file, 5 next key
// differs, 50 lock refused, 80 no tag.
TAG4* d4tag(DATA4* data, const char* name);  // raises -330 when not found
int d4tagSelect(DATA4* data, TAG4* tag);     // null: record order
TAG4* d4tagSelected(DATA4* data);
TAG4* d4tagDefault(DATA4* data);
TAG4* d4tagNext(DATA4* data, TAG4* tag);     // null starts at the first tag
TAG4* d4tagPrev(DATA4* data, TAG4* tag);     // null starts at the last tag
int d4seek(DATA4* data, const char* text);
int d4seekN(DATA4* data, const char* bytes, int len);
int d4seekDouble(DATA4* data, double value);
int d4seekNext(DATA4* data, const char* text);
int d4seekNextN(DATA4* data, const char* bytes, int len);
int d4seekNextDouble(DATA4* data, double value);
