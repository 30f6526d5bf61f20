// The external sort used by index builds: entries of (key, record number, info) collected in memory
// blocks, sorted by quicksort, spilled as sorted runs ("spools") to a temporary file when memory is
// exhausted, and returned in order by merging the spools. Order: key bytes unsigned, then record
// number. Calls the file layer for the temporary file; one caller thread.
//
// An entry is stored as key (keyLen bytes), record number (4 bytes big-endian, so that one memcmp
// over keyLen + 4 bytes gives the order) and info (infoLen bytes). A spool is one contiguous run of
// entries in the temporary file.
#pragma once

#include "engine/internal.h"

#include <cstddef>
#include <cstdint>

#include "engine/code4/code4.h"
#include "engine/file4/file4.h"

struct SORT4SPOOL;
struct SORT4BLOCK;

struct SORT4 {
  CODE4* c4;
  unsigned keyLen;
  unsigned infoLen;
  unsigned entrySize;   // keyLen + 4 + infoLen
  unsigned cmpLen;      // keyLen + 4

  // Memory: entries carved from blocks; pointers to the filled ones.
  uint8_t** pointers;
  unsigned pointersMax;
  unsigned pointersUsed;
  SORT4BLOCK* blocks;   // chain of entry blocks, oldest first
  SORT4BLOCK* carveBlock;  // block being carved
  uint8_t* carve;       // next free entry inside the newest block
  uint8_t* carveEnd;
  size_t memoryUsed;
  int memoryFull;       // no further block: entries are reused after each spool
  uint8_t* tailStart;   // entries carved from the pointer array's tail when no block could be had
  uint8_t* tailEnd;

  // Spools.
  FILE4 file;
  int fileOpen;
  uint64_t fileLen;
  uint8_t* writeBuffer;
  unsigned writeBufferSize;
  unsigned spoolCount;
  SORT4SPOOL* spools;   // spoolCount entries (merge state)
  SORT4SPOOL** order;   // spools ordered by their current entry
  unsigned orderCount;
  uint64_t* spoolStarts;  // file offset and entry count of each spool
  uint64_t* spoolEntries;
  unsigned spoolCap;

  // Reading back.
  unsigned getPos;      // next entry returned while there are no spools
  int getReady;
  void* items;          // the sorted entries with their first 16 bytes (no spools), kept for reuse
  size_t itemsCap;
  uint8_t* out;         // an entry rebuilt from those 16 bytes when it has no more
};

// The memory of one sort (entry blocks plus the pointer array) stays within the context's
// memSortLimit; the default suits builds of a few million keys, a lower one makes builds spill.

int sort4init(SORT4* s, CODE4* c4, unsigned keyLen, unsigned infoLen);
int sort4put(SORT4* s, long recNo, const void* key, const void* info);
int sort4getInit(SORT4* s);
// 0 with an entry (pointers stay valid until the next call), 1 when exhausted, negative on error.
int sort4get(SORT4* s, long* recNo, void** key, void** info);
int sort4free(SORT4* s);
// Empties the sort for another key length, keeping its memory: 0 or an error.
int sort4reset(SORT4* s, unsigned keyLen, unsigned infoLen);
// Number of spools written so far (0 while everything fits in memory).
inline unsigned sort4spools(const SORT4* s) { return s->spoolCount; }

// In-memory sort of entry pointers by the first cmpLen bytes (quicksort, median of three, insertion
// sort for partitions of 8 or fewer entries).
void sort4sortPointers(uint8_t** p, size_t n, unsigned cmpLen);
