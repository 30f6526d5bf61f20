// Memo files (.fpt): creation, block allocation, reading and writing of memo contents, and the
// per-field memo state of an open table (F4MEMO) behind the f4memo operations. Memos are read
// lazily and written when their record is appended or written. Folder memo4/ (memo file, memos of a
// record, memo fields). Calls the file layer and the data-file code; one caller thread per table.
//
// .fpt layout (all numbers big-endian):
//   header, the first 512 bytes (the whole first block when the block size is larger)
//   | off | size | content                  |
//   |   0 |    4 | next free block number   |
//   |   4 |    2 | zero                     |
//   |   6 |    2 | block size in bytes      |
//   |   8 |  504 | zero                     |
//   memo at block n (file offset n * block size), ceil((length + 8) / block size) blocks:
//   | off | size | content                  |
//   |   0 |    4 | block type (1)           |
//   |   4 |    4 | length of the data       |
//   |   8 |  len | the data                 |
#pragma once

#include <cstdint>

#include "engine/data4/data4.h"

struct FIELD4;

constexpr unsigned kMemoHeaderSize = 512;
constexpr unsigned kMemoBlockHeaderSize = 8;
constexpr uint32_t kMemoSizeLimit = 0xFFFFFF80u;  // memo lengths from here on are refused

// Memo state of one memo field of an open DATA4.
struct F4MEMO {
  FIELD4* field;
  char* contents;      // lenMax + 2 bytes; always followed by two zero bytes
  unsigned len;        // bytes of memo data
  unsigned lenMax;     // allocated data capacity
  int isChanged;       // assigned since the record was read or started
  int mustRead;        // contents must be read from the file before use
};

// File level.
int memo4fileCreate(FILE4* memoFile, CODE4* c4, DATA4FILE* dfile, const char* name);
int memo4fileOpen(DATA4FILE* dfile, const char* name);
// Reads the memo at block into state (growing its buffer); block 0 gives an empty memo. A block or
// length past the end of the file is E4_MEMO_CORRUPT; a short read is E4_READ.
int memo4fileRead(DATA4FILE* dfile, long block, F4MEMO* state, uint32_t* blockType);
// Writes n bytes as a memo: in place at *block when the old memo there is large enough
// (allowReuse), else at newly allocated blocks; *block receives the memo's block (0 when n == 0).
int memo4fileWrite(DATA4FILE* dfile, long* block, const char* bytes, unsigned n, int allowReuse);

// Field level.
int f4memoAssign(FIELD4* field, const char16_t* text);
int f4memoAssignN(FIELD4* field, const char* bytes, unsigned n);
int f4memoSetLen(FIELD4* field, unsigned n);
unsigned long f4memoLen(FIELD4* field);
char* f4memoPtr(FIELD4* field);
const char* f4memoStr(FIELD4* field);
int f4memoFree(FIELD4* field);
int f4memoRead(FIELD4* field);   // loads the contents when they must be read
long f4memoBlock(FIELD4* field); // block number held by the record (0 = empty)

// Table level, used by the record code.
int d4memoReset(DATA4* data);       // every memo empty and unchanged, buffers kept
int d4memoMarkRead(DATA4* data);    // every memo must be read again (a new record was read)
int d4memoWrite(DATA4* data, int isAppend);  // writes the changed memos, sets their references
int d4memoRelease(DATA4* data);     // frees the memo buffers
