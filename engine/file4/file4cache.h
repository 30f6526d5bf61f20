// The block cache of the file layer: fixed-size blocks of buffered files, found through a hash
// keyed by file and block position, reused from five ageing lists, with write buffering for files
// opened exclusively. One cache per context; used by the caller thread only.
//
// Bucket of a block: ((file's hash start + block position) >> block shift) & hash mask. A block holds
// `len` valid bytes (less than the block size only at the file's end); bytes past `len` are zero.
// Ageing: a block that is used moves to the front of list 0 (one already in list 0 stays where it
// is); a block to reuse is taken from the back of list 4; when list 4 is empty every list moves
// down by one (a pass). Blocks written out behind a growing file's writer go to the back of list 4
// as spares, taken even before the cache grows, so that streaming a file through keeps few blocks.
#pragma once

#include "engine/internal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/large_memory.h"

struct FILE4;
struct CODE4;

struct FILE4BLOCK {
  FILE4* file = nullptr;
  uint64_t pos = 0;
  char* data = nullptr;
  unsigned len = 0;
  bool dirty = false;
  uint32_t writes = 0;      // rises whenever the block's bytes or identity change
  bool spare = false;       // written out behind the writer and not used since: reused first
  uint32_t inListZero = 0;  // the cache's pass count when the block went to list 0
  FILE4BLOCK* hashNext = nullptr;
  FILE4BLOCK* ageNext = nullptr;  // circular list through a sentinel
  FILE4BLOCK* agePrev = nullptr;
  FILE4BLOCK* fileNext = nullptr;
  FILE4BLOCK* filePrev = nullptr;
};

constexpr int kCacheAgeLists = 5;
constexpr unsigned kCacheBlockShift = 12;  // 4 KiB blocks
constexpr unsigned kCacheBlockSize = 1u << kCacheBlockShift;
constexpr uint64_t kCacheBudgetCap = 256ull << 20;
constexpr uint64_t kCacheBudgetMin = 256ull * kCacheBlockSize;

struct FILE4CACHE {
  uint64_t budget = 0;         // bytes of block memory allowed
  bool budgetFixed = false;    // set once the cache is set up or the reading failed
  bool setUp = false;
  size_t maxBlocks = 0, usedBlocks = 0;
  std::vector<FILE4BLOCK*> hash;
  size_t hashMask = 0;
  FILE4BLOCK age[kCacheAgeLists];  // sentinels
  FILE4BLOCK* freeList = nullptr;
  std::vector<veld::platform::LargeRegion> slabs;
  std::vector<std::unique_ptr<FILE4BLOCK[]>> descriptorSlabs;
  std::unique_ptr<char[]> scratch;  // contiguous runs for loads and flushes
  unsigned nextHashStart = 0;
  uint32_t passes = 1;  // ageing passes so far (blocks stamped with the current count are in list 0)
  std::vector<FILE4BLOCK*> flushList;
};

constexpr unsigned kCacheScratch = 64u * 1024u;

// Switches buffering of f on (kind 0..3) or off (writing out its blocks first when write is set;
// the blocks are released either way).
int file4cacheStart(FILE4* f, int kind);
int file4cacheEnd(FILE4* f, bool write);
// Reads through the cache; *got is the bytes available (short at the file's end). 0 or E4_READ.
int file4cacheRead(FILE4* f, uint64_t pos, void* buf, unsigned len, unsigned* got);
// Bytes from pos (at most len) that lie in blocks the cache holds one after the other from the
// block of pos on; len when the cache holds a block further on in the range as well (so that the
// rest of the range is not all to be read from the file).
unsigned file4cacheHeldFront(FILE4* f, uint64_t pos, unsigned len);
// Writes into the cache (the blocks become dirty). 0 or E4_WRITE (a block that had to be written
// out to make room failed).
int file4cacheWrite(FILE4* f, uint64_t pos, const void* data, unsigned len);
// Brings cached blocks up to date with a write that goes to the system file.
void file4cacheUpdate(FILE4* f, uint64_t pos, const void* data, unsigned len);
// Writes out the dirty blocks of f, lowest position first, and sets the system length to the
// cached one when writes stay buffered. 0 or E4_WRITE / E4_LEN_SET.
int file4cacheFlush(FILE4* f);
// b, a block of f just written out behind the writer, becomes clean and the first to be reused
// (before the cache grows) unless it is used again first.
void file4cacheSpare(FILE4* f, FILE4BLOCK* b);
// Drops the blocks of f at or above pos (the block holding pos is cut there).
void file4cacheDrop(FILE4* f, uint64_t pos);
// Releases all block memory of the context's cache.
void file4cacheRelease(FILE4CACHE* cache);
