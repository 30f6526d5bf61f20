// Internals of the file layer shared by its files: the per-context layer (block cache and the two
// background workers), the per-file buffering state, queued transfers, and the low-level transfer
// helpers. Not for callers outside engine/file4*.
//
// Lock order: a file's critical section, then a worker's queue lock; never the reverse. The caller
// thread never waits for a worker while holding a file's critical section (the worker needs it).
#pragma once

#include "engine/internal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/file4/file4.h"
#include "engine/file4/file4cache.h"
#include "platform/thread.h"

// States of a queued transfer.
enum : int { Q4_IDLE = 0, Q4_QUEUED = 1, Q4_BUSY = 2, Q4_DONE = 3 };

constexpr uint64_t kNoWriteback = ~0ull;

// One transfer for a background worker: a write for the write-behind thread, a read into data for
// the read-ahead thread.
struct FILE4QUEUED {
  FILE4* file = nullptr;
  uint64_t pos = 0;
  char* data = nullptr;
  unsigned len = 0;
  FILE4COMPLETION completion = nullptr;
  void* arg = nullptr;
  std::atomic<int> state{Q4_IDLE};
  int result = 0;                  // writes: 0 or E4_WRITE; reads: bytes read, or E4_READ
  std::atomic<bool> stale{false};  // reads: a write touched the range after the request
  bool heap = false;               // the worker releases it after its completion
  bool report = false;             // writes: a failure becomes the file's background error
  // Writes: once done, the system is asked to start writing [writebackFrom, pos + len) to the
  // disk (kNoWriteback: not asked).
  uint64_t writebackFrom = kNoWriteback;
  FILE4QUEUED* next = nullptr;
  FILE4QUEUED* prev = nullptr;
};

// One background thread with its queue.
struct FILE4WORKER {
  veld::platform::CriticalSection lock;  // guards the queue and the files' pending counts
  veld::platform::Event event;           // work arrived, or stop requested
  veld::platform::Thread thread;
  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> finished{0};     // rises after each transfer; waiters watch it
  bool reads = false;
  FILE4QUEUED* head = nullptr;
  FILE4QUEUED* tail = nullptr;
};

struct FILE4LAYER {
  FILE4WORKER* writer = nullptr;  // null while no write-behind thread runs
  FILE4WORKER* reader = nullptr;  // null while no read-ahead thread runs
  FILE4CACHE cache;
};

// Read requests of one file that writes must mark stale (sequential readers' halves and the
// file's own read-ahead buffer). Touched by the caller thread only.
constexpr int kFile4WatchMax = 8;

struct FILE4BEHIND;
struct FILE4BEHINDDELETE {
  void operator()(FILE4BEHIND* b) const;
};

struct FILE4BUFFERS {
  FILE4BLOCK* blocks = nullptr;            // this file's cached blocks (cache's per-file list)
  std::unique_ptr<FILE4BEHIND, FILE4BEHINDDELETE> behind;  // write-behind runs (engine/file4/file4behind.h)
  uint64_t cacheEnd = ~0ull;               // the file's end as its cached blocks know it, if known
  uint64_t lastLoadEnd = ~0ull;            // end of the last run loaded from the file
  unsigned hashStart = 0;
  std::atomic<int> pendingWrites{0};       // queued writes of this file (changed under writer lock)
  std::atomic<int> pendingReads{0};        // queued reads of this file (changed under reader lock)
  std::atomic<int> backgroundError{0};     // first failed write of the write-behind thread
  FILE4QUEUED* watch[kFile4WatchMax] = {};
  int watchCount = 0;
  FILE4QUEUED readAhead;                   // the buffered path's read-ahead request
  std::unique_ptr<char[]> readAheadBuffer;
  unsigned readAheadSize = 0;
  int writeOptimizeRequest = 0;            // remembered for a shared file
  // How a temporary file living in memory is named once it must reach the disk.
  int tempUseDir = 0;
  bool tempHasExtension = false;
  char tempExtension[20] = {};
};

constexpr uint64_t kFile4LenUnknown = ~0ull;
constexpr uint64_t k4GiB = 1ull << 32;

// Layer life cycle (code4init / code4initUndo).
void file4layerInit(CODE4* c4);
void file4layerUndo(CODE4* c4);
FILE4LAYER* file4layer(CODE4* c4);

// Per-file state: reset a handle to closed, and allocate or release its buffering state.
void file4reset(FILE4* f, CODE4* c4);
bool file4buffersNew(FILE4* f);
void file4buffersFree(FILE4* f);

// Waiting by the caller thread: yields a while, then blocks, until the value moves off `value`;
// whoever changes a watched value notifies its waiters.
void file4waitChange(const std::atomic<int>& v, int value);
void file4waitChange(const std::atomic<uint32_t>& v, uint32_t value);

// Reads from the system file under the critical section, with queued writes laid over the result;
// bytes past the file's end that a queued write does not cover are not counted. Raises nothing.
// Returns 0 or E4_READ (failed system read), with *got the bytes valid.
int file4readDirect(FILE4* f, uint64_t pos, void* buf, unsigned len, unsigned* got);
// The read path of file4read (cache, read-ahead buffer, system file) without raising: 0 or E4_READ.
int file4readQuiet(FILE4* f, uint64_t pos, void* buf, unsigned len, unsigned* got);
// Writes straight to the system file (after settling overlapping queued writes and marking
// overlapping read-ahead stale). Raises nothing; returns 0 or E4_WRITE.
int file4writeDirect(FILE4* f, uint64_t pos, const void* data, unsigned len);
// The system write alone, under the critical section (used by the write-behind thread).
int file4writePerform(FILE4* f, uint64_t pos, const void* data, unsigned len);
// Asks the system to start writing [pos, pos+len) of f to the disk, without waiting (a hint).
void file4writebackStart(FILE4* f, uint64_t pos, uint64_t len);
// Marks the read requests of f that overlap [pos, pos+len) stale.
void file4markStale(FILE4* f, uint64_t pos, uint64_t len);
// Watches q for writes; false when the file watches too many already (q must then not be used).
bool file4watchAdd(FILE4* f, FILE4QUEUED* q);
void file4watchRemove(FILE4* f, FILE4QUEUED* q);

// Queued writes. file4queueWrite hands e (file, pos, data, len, completion set) to the write-behind
// thread and returns R4_QUEUED, or performs it at once when no thread runs and returns its result
// (0 or E4_WRITE, not raised). file4queueSettle performs (or, with drop, discards) every queued write
// of f overlapping [lo, hi) and waits for those in progress; returns the first failure or 0.
int file4queueWrite(FILE4* f, FILE4QUEUED* e);
int file4queueSettle(FILE4* f, bool drop, uint64_t lo = 0, uint64_t hi = ~0ull);
// Drops or shortens queued writes of f that lie above newLen (file4lenSet).
void file4queueTruncate(FILE4* f, uint64_t newLen);

// Read-ahead. file4queueRead hands q (file, pos, data, len set) to the read-ahead thread; false
// when none runs (q is then untouched). file4queueCancel takes q back (waiting while it is being
// read); file4queueCancelFile does so for every read of f.
bool file4queueRead(FILE4* f, FILE4QUEUED* q);
void file4queueCancel(FILE4* f, FILE4QUEUED* q);
void file4queueCancelFile(FILE4* f);
// Waits until q has been read (or cancelled).
void file4queueWait(FILE4QUEUED* q);

// Raises the write error of a file that the write-behind thread recorded, once; returns it or 0.
int file4backgroundError(FILE4* f, long location);

// A temporary file still living in memory only is created on disk now, keeping its buffering.
int file4materialize(FILE4* f);

// The memory budget is read again at each create and open until the cache is set up.
void file4adjustBudget(CODE4* c4);
