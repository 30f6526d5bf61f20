// Transfers with the system file: reads that see queued writes, writes that keep the order with
// queued ones, and the bookkeeping that lets writes invalidate read-ahead data.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/file4/file4layer.h"

using Guard = std::lock_guard<veld::platform::CriticalSection>;
using veld::platform::SysError;

namespace {

// Lays the queued writes of f over buf = bytes [pos, pos+len); *got grows to the file's end as
// the queued writes make it.
void overlayQueued(FILE4* f, uint64_t pos, char* buf, unsigned len, unsigned* got) {
  FILE4LAYER* layer = file4layer(f->c4);
  FILE4WORKER* w = layer ? layer->writer : nullptr;
  if (!w || f->buffers->pendingWrites.load() == 0) return;
  const uint64_t end = pos + len;
  Guard guard(w->lock);
  // Queued writes past the system file's end make the file longer: the gap reads as zeros.
  uint64_t fileEnd = pos + *got;
  for (FILE4QUEUED* e = w->head; e; e = e->next)
    if (e->file == f) fileEnd = std::max(fileEnd, e->pos + e->len);
  const unsigned valid = static_cast<unsigned>(std::min(end, fileEnd) - pos);
  if (valid > *got) {
    std::memset(buf + *got, 0, valid - *got);
    *got = valid;
  }
  for (FILE4QUEUED* e = w->head; e; e = e->next) {
    if (e->file != f) continue;
    const uint64_t lo = std::max(pos, e->pos);
    const uint64_t hi = std::min(end, e->pos + e->len);
    if (lo < hi) std::memcpy(buf + (lo - pos), e->data + (lo - e->pos), hi - lo);
  }
}

}  // namespace

int file4readDirect(FILE4* f, uint64_t pos, void* buf, unsigned len, unsigned* got) {
  *got = 0;
  if (!f->handle) return E4_READ;
  Guard guard(*f->critical);
  size_t n = 0;
  if (f->handle->read(pos, buf, len, &n) != SysError::ok) return E4_READ;
  *got = static_cast<unsigned>(n);
  overlayQueued(f, pos, static_cast<char*>(buf), len, got);
  return 0;
}

int file4writePerform(FILE4* f, uint64_t pos, const void* data, unsigned len) {
  if (!f->handle) return E4_WRITE;
  Guard guard(*f->critical);
  return f->handle->write(pos, data, len) == SysError::ok ? 0 : E4_WRITE;
}

void file4writebackStart(FILE4* f, uint64_t pos, uint64_t len) {
  Guard guard(*f->critical);
  if (f->handle) f->handle->startWriteback(pos, len);
}

int file4writeDirect(FILE4* f, uint64_t pos, const void* data, unsigned len) {
  const int settled = file4queueSettle(f, false, pos, pos + len);
  if (settled < 0) {
    int expected = 0;
    f->buffers->backgroundError.compare_exchange_strong(expected, settled);
  }
  Guard guard(*f->critical);
  file4markStale(f, pos, len);
  return file4writePerform(f, pos, data, len);
}

void file4markStale(FILE4* f, uint64_t pos, uint64_t len) {
  FILE4BUFFERS* b = f->buffers;
  for (int i = 0; i < b->watchCount; ++i) {
    FILE4QUEUED* q = b->watch[i];
    if (q->pos < pos + len && q->pos + q->len > pos) q->stale.store(true);
  }
}

bool file4watchAdd(FILE4* f, FILE4QUEUED* q) {
  FILE4BUFFERS* b = f->buffers;
  if (b->watchCount >= kFile4WatchMax) return false;
  b->watch[b->watchCount++] = q;
  return true;
}

void file4watchRemove(FILE4* f, FILE4QUEUED* q) {
  FILE4BUFFERS* b = f->buffers;
  for (int i = 0; i < b->watchCount; ++i) {
    if (b->watch[i] != q) continue;
    b->watch[i] = b->watch[--b->watchCount];
    return;
  }
}
