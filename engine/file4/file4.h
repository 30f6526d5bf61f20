// The file layer: the only part of the engine that touches the operating system's files. FILE4
// handles for data, index and memo files; 64-bit positions; byte-range locks; memory buffering of
// file blocks; the write-behind and read-ahead threads; temporary files with generated names; and
// the buffered sequential reader and writer used by pack and index builds.
// Folder file4/. May call the platform layer (platform/env.h) and the context (code4) only.
// Thread rules: a FILE4 is used by one caller thread plus the context's two background threads; its
// critical section serialises positioning and transfer among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/code4/code4.h"
#include "platform/env.h"
#include "platform/thread.h"

struct FILE4BUFFERS;  // per-file buffering state (file4 owns it)

struct FILE4 {
  std::unique_ptr<veld::platform::File> handle;  // null while no file is open
  unsigned char ownsName = {};
  unsigned char isTemp = {};
  int isReadOnly = {};
  char* nameCopy = {};
  const char* name = {};
  CODE4* c4 = {};
  int accessMode = {};
  unsigned char isLarge = {};
  unsigned char onDisk = {};
  int writeOptimize = {};
  uint64_t cachedLength = ~0ull;  // all bits set: ask the system
  int buffered = {};
  unsigned char bufferWrites = {};
  int bufferKind = {};
  veld::platform::CriticalSection* critical = {};
  FILE4BUFFERS* buffers = {};  // queued writes, read-ahead buffer, cached blocks
};

// Opening and closing.
int file4create(FILE4* f, CODE4* c4, const char* name, int copyName);
int file4createLow(FILE4* f, CODE4* c4, const char* name);
int file4open(FILE4* f, CODE4* c4, const char* name, int copyName);
int file4close(FILE4* f);
int file4temp(FILE4* f, CODE4* c4, int removeOnClose, int useTempDir, const char* extension);
// A temporary file named "TEMPnnnn" plus the extension (".TMP" without one), in the directory named
// by TEMP or TMP when useTempDir is set, else in the current one. A file to be removed on close
// starts in memory only while buffering is available and reaches the disk when it must.
int file4tempLow(FILE4* f, CODE4* c4, int removeOnClose, int useTempDir, const char* extension);
bool file4isOpen(const FILE4* f);

// Length.
uint64_t file4len(FILE4* f);  // upper half all bits set on failure
int file4lenSet(FILE4* f, uint64_t newLen);

// Transfer: file4read returns the bytes read (0 on error), the others 0 or an error.
unsigned file4read(FILE4* f, uint64_t pos, void* buf, unsigned len);
int file4readAll(FILE4* f, uint64_t pos, void* buf, unsigned len);
int file4write(FILE4* f, uint64_t pos, const void* buf, unsigned len);
int file4readError(FILE4* f, uint64_t pos, unsigned len, const char* operation);
int file4flush(FILE4* f);
int file4lowFlush(FILE4* f);  // settles queued writes and flushes the system's buffers
int file4refresh(FILE4* f);

// Byte-range locks: 0, R4_LOCKED after lockAttempts, or an error.
int file4lock(FILE4* f, uint64_t pos, uint64_t len);
int file4unlock(FILE4* f, uint64_t pos, uint64_t len);

// Memory buffering of file blocks.
int file4optimize(FILE4* f, int request, int kind, long expectedReads, unsigned hashStart);
int file4optimizeWrite(FILE4* f, int request);

// Queued writes (write-behind): the data must stay untouched until completion is called.
typedef void (*FILE4COMPLETION)(void* arg, int result);
int file4writeDelay(FILE4* f, uint64_t pos, const void* data, unsigned len, FILE4COMPLETION completion,
                    void* arg);

// Sequential reader and writer over a caller-supplied buffer.
struct FILE4SEQ_READ {
  FILE4* file = {};
  uint64_t pos = {};           // file position of the next fill
  char* buffer = {};
  unsigned total = {};         // usable buffer size
  unsigned working = {};       // bytes valid in the current buffer
  unsigned avail = {};         // bytes not yet delivered
  void* doubleBuffer = {};     // read-ahead half state (file4 owns it)
};
// Readers that use double buffering must be released with file4seqReadInitDo before their buffer
// or their file goes away.

struct FILE4SEQ_WRITE {
  FILE4* file = {};
  uint64_t pos = {};
  char* buffer = {};
  unsigned total = {};
  unsigned working = {};       // bytes in use in the current half
  unsigned limit = {};         // capacity of the current fill (the first may be shorter)
  void* doubleBuffer = {};     // write-behind half state (file4 owns it)
};
// A writer must end with file4seqWriteFlush, which waits for its queued halves and releases their
// state (also when an error is pending).

int file4seqReadInit(FILE4SEQ_READ* r, FILE4* f, uint64_t startPos, void* buffer, unsigned size);
unsigned file4seqRead(FILE4SEQ_READ* r, void* dest, unsigned len);
int file4seqReadAll(FILE4SEQ_READ* r, void* dest, unsigned len);
// As file4seqReadAll, but *out points at the bytes where they lie whole in the reader's buffer
// (valid until the reader's next call), else at scratch, which they are copied into.
int file4seqReadNext(FILE4SEQ_READ* r, void* scratch, unsigned len, const char** out);
int file4seqReadInitDo(FILE4SEQ_READ* r);  // releases double-buffering state; safe to call twice
int file4seqWriteInit(FILE4SEQ_WRITE* w, FILE4* f, uint64_t startPos, void* buffer, unsigned size);
int file4seqWrite(FILE4SEQ_WRITE* w, const void* data, unsigned len);
int file4seqWriteRepeat(FILE4SEQ_WRITE* w, long count, char ch);
int file4seqWriteFlush(FILE4SEQ_WRITE* w);

// File-name helpers shared by the engine: make a name absolute against the current directory and
// give it an extension when it has none (or always, with force); returns 0 or E4_PARM when the
// result would pass maxLen characters.
int u4nameCurrent(char* out, int maxLen, const char* name);
int u4nameExt(char* name, int maxLen, const char* ext, int force);
