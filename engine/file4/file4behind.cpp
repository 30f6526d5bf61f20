// Write-behind runs of a growing write-buffered file: gathering left-behind blocks, handing full
// runs to the write-behind thread, and taking finished runs back.
#include "engine/file4/file4behind.h"

#include <cstring>
#include <new>

void FILE4BEHINDDELETE::operator()(FILE4BEHIND* b) const { delete b; }

namespace {

// A finished run comes back: blocks unchanged since the copy are on disk as they are, and are
// the first to be reused.
void takeBack(FILE4* f, FILE4BEHINDRUN* r) {
  if (r->q.result == 0) {
    for (unsigned i = 0; i < r->count; ++i) {
      FILE4BLOCK* b = r->blocks[i];
      if (b->file == f && b->pos == r->q.pos + uint64_t{i} * kCacheBlockSize && b->writes == r->writes[i] && !b->spare)
        file4cacheSpare(f, b);
    }
  }
  r->out = false;
  r->q.state.store(Q4_IDLE);
}

// Waits for run r and takes it back.
void settle(FILE4* f, FILE4BEHINDRUN* r) {
  // A queued run is written now by this thread; one being written is waited for. A failure stays
  // with the run (its blocks stay dirty), so it is not reported from here.
  (void)file4queueSettle(f, false, r->q.pos, r->q.pos + r->q.len);
  file4queueWait(&r->q);
  takeBack(f, r);
}

// The gathered blocks, when they are still dirty blocks of f one after the other. Each goes out
// whole: past its length a block holds zeros, as the file does up to the bytes after it.
bool gatheredIntact(FILE4* f, const FILE4BEHIND* w) {
  for (unsigned i = 0; i < w->gatheredCount; ++i) {
    const FILE4BLOCK* b = w->gathered[i];
    if (b->file != f || b->pos != w->gatheredPos + uint64_t{i} * kCacheBlockSize || !b->dirty) return false;
  }
  return true;
}

FILE4BEHINDRUN* freeRun(FILE4* f, FILE4BEHIND* w) {
  FILE4BEHINDRUN* oldest = nullptr;
  for (FILE4BEHINDRUN& r : w->runs) {
    if (r.out && r.q.state.load(std::memory_order_acquire) == Q4_DONE) takeBack(f, &r);
    if (!r.out) return &r;
    if (!oldest || r.q.pos < oldest->q.pos) oldest = &r;
  }
  settle(f, oldest);
  return oldest;
}

void handOver(FILE4* f, FILE4BEHIND* w) {
  FILE4BEHINDRUN* r = freeRun(f, w);
  if (!r->bytes) {
    r->bytes.reset(new (std::nothrow) char[kBehindRunBlocks * kCacheBlockSize]);
    if (!r->bytes) return;  // the flush writes them
  }
  r->count = w->gatheredCount;
  for (unsigned i = 0; i < r->count; ++i) {
    FILE4BLOCK* b = w->gathered[i];
    r->blocks[i] = b;
    r->writes[i] = b->writes;
    std::memcpy(r->bytes.get() + i * kCacheBlockSize, b->data, kCacheBlockSize);
  }
  r->q.pos = w->gatheredPos;
  r->q.data = r->bytes.get();
  r->q.len = r->count * kCacheBlockSize;
  r->q.completion = nullptr;
  r->q.heap = false;
  r->q.report = false;
  r->q.result = 0;
  // Runs go out in file order; one that starts before the hinted part (the file was cut or
  // rewritten) starts the next hint from itself.
  if (w->writebackFrom > r->q.pos) w->writebackFrom = r->q.pos;
  const uint64_t end = r->q.pos + r->q.len;
  r->q.writebackFrom = kNoWriteback;
  if (end - w->writebackFrom >= kBehindWritebackBytes) {
    r->q.writebackFrom = w->writebackFrom;
    w->writebackFrom = end;
  }
  r->out = true;
  // Without a thread after all the write is done at once.
  if (file4queueWrite(f, &r->q) != R4_QUEUED) takeBack(f, r);
}

}  // namespace

bool file4behindAllowed(FILE4* f) {
  FILE4LAYER* layer = file4layer(f->c4);
  return f->bufferWrites && f->onDisk && !f->isTemp && f->handle && layer && layer->writer;
}

void file4behindLeft(FILE4* f, FILE4BLOCK* b) {
  auto& state = f->buffers->behind;
  if (!state) {
    state.reset(new (std::nothrow) FILE4BEHIND());
    if (!state) return;  // the flush writes everything
  }
  FILE4BEHIND* w = state.get();
  if (w->gatheredCount > 0 && b->pos != w->gatheredPos + uint64_t{w->gatheredCount} * kCacheBlockSize)
    w->gatheredCount = 0;
  if (w->gatheredCount == 0) w->gatheredPos = b->pos;
  w->gathered[w->gatheredCount++] = b;
  if (w->gatheredCount < kBehindRunBlocks) return;
  if (gatheredIntact(f, w)) handOver(f, w);
  w->gatheredCount = 0;
}

void file4behindEnd(FILE4* f) {
  if (!f->buffers || !f->buffers->behind) return;
  FILE4BEHIND* w = f->buffers->behind.get();
  for (FILE4BEHINDRUN& r : w->runs)
    if (r.out) settle(f, &r);
  w->gatheredCount = 0;
}
