// Switching memory buffering of a file on and off (file4optimize, file4optimizeWrite), the budget
// of the context's block cache, and queued writes requested by callers (file4writeDelay).
#include <algorithm>
#include <new>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"

namespace {

int optimizeCheck(FILE4* f, int request, long location) {
  if (!f) return error4(nullptr, E4_PARM_NULL, location);
  if (!file4isOpen(f) || request < -1 || request > 1) return error4(f ? f->c4 : nullptr, E4_PARM, location);
  if (f->c4->errorCode < 0) return -1;
  return 0;
}

bool cacheAvailable(CODE4* c4) { return c4->fileLayer && c4->memoryPercent > 0; }

}  // namespace

void file4adjustBudget(CODE4* c4) {
  FILE4LAYER* layer = c4->fileLayer;
  if (!layer || layer->cache.budgetFixed) return;
  FILE4CACHE& c = layer->cache;
  const int percent = c4->memoryPercent;
  const uint64_t available = veld::platform::Env::current()->physicalMemoryAvailable();
  if (percent < 0 || percent > 100 || available == 0) {
    c.budgetFixed = true;
    if (c.budget == 0) c.budget = kCacheBudgetMin;
    return;
  }
  c.budget = std::min<uint64_t>(available / 100 * static_cast<uint64_t>(percent), kCacheBudgetCap);
}

int file4optimizeWrite(FILE4* f, int request) {
  const int checked = optimizeCheck(f, request, L4_FILE4OPTIMIZEWRITE);
  if (checked) return checked;
  if (request == -1) request = f->accessMode == OPEN4_DENY_RW ? 1 : 0;
  if (request == 0) {
    if (f->bufferWrites && file4cacheFlush(f) < 0)
      return error4describe(f->c4, E4_OPT_FLUSH, L4_FILE4OPTIMIZEWRITE, f->name, nullptr, nullptr);
    f->bufferWrites = 0;
    f->writeOptimize = 0;
    if (f->buffered && f->onDisk) f->cachedLength = kFile4LenUnknown;
    return 0;
  }
  // Only a file nobody else can write may keep its writes in memory; for a shared file the request
  // is remembered and has no effect.
  f->writeOptimize = 1;
  f->buffers->writeOptimizeRequest = 1;
  if (f->buffered && f->accessMode == OPEN4_DENY_RW) f->bufferWrites = 1;
  return 0;
}

int file4optimize(FILE4* f, int request, int kind, long expectedReads, unsigned hashStart) {
  if (f && (kind < 0 || kind > 3)) return error4(f->c4, E4_PARM, L4_FILE4OPTIMIZE);
  const int checked = optimizeCheck(f, request, L4_FILE4OPTIMIZE);
  if (checked) return checked;
  if (request == -1) request = f->accessMode != OPEN4_DENY_NONE ? 1 : 0;
  if (request == 1) {
    if (f->isLarge || !cacheAvailable(f->c4)) return 0;
    if (!f->buffered) {
      file4cacheStart(f, kind);
      if (hashStart) f->buffers->hashStart = hashStart;
      const int write = f->c4->optimizeWrite;
      file4optimizeWrite(f, write < -1 || write > 1 ? -1 : write);
    }
    f->bufferKind = kind;
    (void)expectedReads;  // the read ratio does not change how this cache ages its blocks
    return 0;
  }
  if (f->buffered && file4cacheEnd(f, true) < 0)
    return error4describe(f->c4, E4_OPT_FLUSH, L4_FILE4OPTIMIZE, f->name, nullptr, nullptr);
  return 0;
}

int file4writeDelay(FILE4* f, uint64_t pos, const void* data, unsigned len, FILE4COMPLETION completion, void* arg) {
  if (!f) return error4(nullptr, E4_PARM_NULL, L4_FILE4WRITEDELAY);
  if (!file4isOpen(f) || (!data && len)) return error4(f->c4, E4_PARM, L4_FILE4WRITEDELAY);
  CODE4* c4 = f->c4;
  if (c4->errorCode < 0) return -1;
  FILE4LAYER* layer = c4->fileLayer;
  const bool queue = layer && layer->writer && !f->buffered && f->onDisk && !f->isReadOnly;
  if (!queue) {
    // Without the thread (or for a buffered file) the write happens now.
    const int rc = file4write(f, pos, data, len);
    if (completion) completion(arg, rc);
    return rc;
  }
  if (pos + len > k4GiB) f->isLarge = 1;
  FILE4QUEUED* e = new (std::nothrow) FILE4QUEUED();
  if (!e) return error4(c4, E4_MEMORY, L4_FILE4WRITEDELAY);
  e->pos = pos;
  e->data = static_cast<char*>(const_cast<void*>(data));
  e->len = len;
  e->completion = completion;
  e->arg = arg;
  e->heap = true;
  e->report = true;
  const int rc = file4queueWrite(f, e);
  if (rc < 0) return error4describe(c4, E4_WRITE, L4_FILE4WRITEDELAY, f->name, nullptr, nullptr);
  return rc;
}
