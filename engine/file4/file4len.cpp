// Length and durability of engine files: file4len, file4lenSet, file4flush, file4lowFlush and
// file4refresh, with buffered files answering from their cached length.
#include <algorithm>
#include <mutex>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"

using Guard = std::lock_guard<veld::platform::CriticalSection>;
using veld::platform::SysError;

namespace {

// Failure value of the length functions, which callers compare against; it has the same bits as
// kFile4LenUnknown.
constexpr uint64_t kLenFailed = ~0ull;

// The system's length, counting queued writes that reach further. kLenFailed on failure.
uint64_t systemLength(FILE4* f) {
  uint64_t len = 0;
  {
    // The system length is read under the file's critical section, which is let go before the
    // writer's queue lock is taken.
    Guard guard(*f->critical);
    if (!f->handle || f->handle->length(&len) != SysError::ok) return kLenFailed;
  }
  FILE4LAYER* layer = file4layer(f->c4);
  FILE4WORKER* w = layer ? layer->writer : nullptr;
  // A queued write that reaches past the system end sets the length: a system length of 1000 with
  // a queued write of 300 bytes at 900 gives 1200. With no pending writes the queue lock is not
  // taken.
  if (w && f->buffers->pendingWrites.load() != 0) {
    Guard guard(w->lock);
    for (FILE4QUEUED* e = w->head; e; e = e->next)
      if (e->file == f) len = std::max(len, e->pos + e->len);
  }
  return len;
}

}  // namespace

uint64_t file4len(FILE4* f) {
  if (!f) {
    error4(nullptr, E4_PARM_NULL, L4_FILE4LEN);
    return kLenFailed;
  }
  if (!file4isOpen(f)) {
    error4(f->c4, E4_PARM, L4_FILE4LEN);
    return kLenFailed;
  }
  CODE4* c4 = f->c4;
  if (c4->errorCode < 0) return kLenFailed;
  // A file in memory only has no system length: the cached length is its length, and unknown
  // counts as 0.
  if (!f->onDisk) return f->cachedLength == kFile4LenUnknown ? 0 : f->cachedLength;
  // With buffered writes the system length lags the cached one until file4cacheFlush sets it, so a
  // known cached length is the answer.
  if (f->buffered && f->bufferWrites && f->cachedLength != kFile4LenUnknown) return f->cachedLength;
  const uint64_t len = systemLength(f);
  if (len == kLenFailed) {
    error4describe(c4, E4_LEN, L4_FILE4LEN, f->name, nullptr, nullptr);
    return kLenFailed;
  }
  // Buffered writes keep the length below 4 GiB: a system file that long is an error, not a cached
  // length.
  if (f->buffered && f->bufferWrites) {
    if (len >= k4GiB) {
      error4describe(c4, E4_RESULT, L4_FILE4LEN, f->name, nullptr, nullptr);
      return kLenFailed;
    }
    f->cachedLength = len;
  }
  return len;
}

int file4lenSet(FILE4* f, uint64_t newLen) {
  if (!f) return error4(nullptr, E4_PARM_NULL, L4_FILE4LENSET);
  if (!file4isOpen(f)) return error4(f->c4, E4_PARM, L4_FILE4LENSET);
  CODE4* c4 = f->c4;
  if (c4->errorCode < 0) return -1;
  if (f->isReadOnly) return error4describe(c4, E4_PARM, L4_FILE4LENSET, f->name, nullptr, nullptr);
  // Any bit above the low 32 marks the file large (a new length of 5 GiB, for example); cutting
  // below 4 GiB clears the mark.
  f->isLarge = (newLen >> 32) != 0 ? 1 : 0;
  if (f->buffered) {
    // A large length ends buffering with the blocks written out; if buffering is still on
    // afterwards, that is reported as E4_RESULT.
    if (f->isLarge) {
      if (file4cacheEnd(f, true) < 0) return error4describe(c4, E4_WRITE, L4_FILE4LENSET, f->name, nullptr, nullptr);
      if (f->buffered) return error4(c4, E4_RESULT, L4_FILE4LENSET);
    } else if (f->bufferWrites) {
      if (f->cachedLength == kFile4LenUnknown) {
        const uint64_t len = f->onDisk ? systemLength(f) : 0;
        if (len == kLenFailed) return error4describe(c4, E4_LEN, L4_FILE4LENSET, f->name, nullptr, nullptr);
        if (len >= k4GiB) return error4(c4, E4_RESULT, L4_FILE4LENSET);
        f->cachedLength = len;
      }
      if (newLen >= f->cachedLength) {
        // No block holds bytes past the cached length, and growing needs no system call until
        // the flush.
        f->buffers->cacheEnd = ~0ull;
      } else {
        file4cacheDrop(f, newLen);
        // Cutting leaves no stale bytes on disk past the new end, where a later extension must
        // read zeros.
        if (f->onDisk) {
          // Queued writes above the new end are dropped or shortened first, so that none makes the
          // file longer again after the cut.
          file4queueTruncate(f, newLen);
          std::lock_guard<veld::platform::CriticalSection> guard(*f->critical);
          // The length ~0ull - newLen takes the stale range to the top of the position space
          // without pos + len overflowing.
          file4markStale(f, newLen, ~0ull - newLen);
          uint64_t diskLen = 0;
          // The system file is cut only when it is longer than the new end; a shorter one is left
          // as it is.
          if (f->handle->length(&diskLen) != SysError::ok ||
              (diskLen > newLen && f->handle->setLength(newLen) != SysError::ok))
            return error4describe(c4, E4_LEN_SET, L4_FILE4LENSET, f->name, nullptr, nullptr);
        }
      }
      f->cachedLength = newLen;
      return 0;
    } else {
      file4cacheDrop(f, 0);  // the block at the old end would hide the new bytes
    }
  }
  if (!f->onDisk) {
    f->cachedLength = newLen;
    return 0;
  }
  file4queueTruncate(f, newLen);
  Guard guard(*f->critical);
  file4markStale(f, newLen, ~0ull - newLen);
  if (!f->handle || f->handle->setLength(newLen) != SysError::ok)
    return error4describe(c4, E4_LEN_SET, L4_FILE4LENSET, f->name, nullptr, nullptr);
  return 0;
}

// Performs every queued write of f, raises any failure the write-behind thread recorded, then asks
// the system to flush. A failure with no error raised yet becomes E4_WRITE; otherwise the held
// code is returned.
int file4lowFlush(FILE4* f) {
  if (!f) return error4(nullptr, E4_PARM_NULL, L4_FILE4LOWFLUSH);
  CODE4* c4 = f->c4;
  if (!f->onDisk) return 0;
  if (file4queueSettle(f, false) < 0 || file4backgroundError(f, L4_FILE4LOWFLUSH) < 0) {
    if (c4->errorCode >= 0) return error4describe(c4, E4_WRITE, L4_FILE4LOWFLUSH, f->name, nullptr, nullptr);
    return c4->errorCode;
  }
  Guard guard(*f->critical);
  if (!f->handle || f->handle->flush() != SysError::ok)
    return error4describe(c4, E4_OPT_FLUSH, L4_FILE4LOWFLUSH, f->name, nullptr, nullptr);
  return 0;
}

int file4flush(FILE4* f) {
  if (!f) return error4(nullptr, E4_PARM_NULL, L4_FILE4FLUSH);
  if (!file4isOpen(f)) return error4(f->c4, E4_PARM, L4_FILE4FLUSH);
  CODE4* c4 = f->c4;
  if (c4->errorCode < 0) return -1;
  if (f->isReadOnly) return 0;
  // A temporary file still in memory has nothing that must reach the disk.
  if (!f->onDisk) return 0;
  // Dirty blocks are written out first so that the system flush covers them.
  if (f->buffered && file4cacheFlush(f) < 0)
    return error4describe(c4, E4_WRITE, L4_FILE4FLUSH, f->name, nullptr, nullptr);
  return file4lowFlush(f);
}

int file4refresh(FILE4* f) {
  if (!f) return error4(nullptr, E4_PARM_NULL, L4_FILE4REFRESH);
  if (!file4isOpen(f)) return error4(f->c4, E4_PARM, L4_FILE4REFRESH);
  if (f->c4->errorCode < 0) return -1;
  // A file opened exclusively cannot be changed by others, so its cached blocks stay valid.
  if (!f->buffered || f->accessMode == OPEN4_DENY_RW) return 0;
  const int rc = file4flush(f);
  if (rc < 0) return rc;
  // After the write-out, the blocks, the cached length and the read-ahead data are all forgotten,
  // so the next access reads the file again.
  file4cacheDrop(f, 0);
  f->cachedLength = kFile4LenUnknown;
  f->buffers->readAhead.stale.store(true);
  return 0;
}
