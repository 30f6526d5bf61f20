// Queued transfers: the write-behind and read-ahead threads' loop, handing writes and reads to
// them, settling a file's queued writes (flush, close, overlapping writes, length changes), and
// taking read requests back. See file4layer.h for the lock order.
#include <mutex>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"
#include "engine/file4/file4worker.h"

namespace {

using Guard = std::lock_guard<veld::platform::CriticalSection>;

void link(FILE4WORKER* w, FILE4QUEUED* e) {
  e->next = nullptr;
  e->prev = w->tail;
  if (w->tail)
    w->tail->next = e;
  else
    w->head = e;
  w->tail = e;
}

void unlink(FILE4WORKER* w, FILE4QUEUED* e) {
  if (e->prev)
    e->prev->next = e->next;
  else
    w->head = e->next;
  if (e->next)
    e->next->prev = e->prev;
  else
    w->tail = e->prev;
  e->next = e->prev = nullptr;
}

std::atomic<int>& pending(FILE4WORKER* w, FILE4* f) {
  return w->reads ? f->buffers->pendingReads : f->buffers->pendingWrites;
}

bool overlaps(const FILE4QUEUED* e, uint64_t lo, uint64_t hi) { return e->pos < hi && e->pos + e->len > lo; }

// Ends a transfer that has left the queue: completion, then release or the final state.
void finish(FILE4QUEUED* e) {
  if (e->completion) e->completion(e->arg, e->result);
  if (e->heap) {
    delete e;
  } else {
    e->state.store(Q4_DONE, std::memory_order_release);
    e->state.notify_all();
  }
}

void perform(FILE4WORKER* w, FILE4QUEUED* e) {
  if (w->reads) {
    unsigned got = 0;
    const int rc = file4readDirect(e->file, e->pos, e->data, e->len, &got);
    e->result = rc < 0 ? rc : static_cast<int>(got);
  } else {
    e->result = file4writePerform(e->file, e->pos, e->data, e->len);
    if (e->result == 0 && e->writebackFrom < e->pos + e->len)
      file4writebackStart(e->file, e->writebackFrom, e->pos + e->len - e->writebackFrom);
  }
}

FILE4WORKER* writerOf(FILE4* f) {
  FILE4LAYER* layer = file4layer(f->c4);
  return layer ? layer->writer : nullptr;
}

FILE4WORKER* readerOf(FILE4* f) {
  FILE4LAYER* layer = file4layer(f->c4);
  return layer ? layer->reader : nullptr;
}

}  // namespace

void file4workerMain(void* arg) {
  FILE4WORKER* w = static_cast<FILE4WORKER*>(arg);
  w->running.store(true);
  for (;;) {
    FILE4QUEUED* e = nullptr;
    {
      Guard guard(w->lock);
      e = w->head;
      if (e) e->state.store(Q4_BUSY);
    }
    if (!e) {
      if (w->stop.load()) break;
      w->event.wait();
      w->event.reset();
      continue;
    }
    perform(w, e);
    FILE4* file = e->file;
    {
      Guard guard(w->lock);
      if (!w->reads && e->result < 0 && e->report) {
        int expected = 0;
        file->buffers->backgroundError.compare_exchange_strong(expected, e->result);
      }
      unlink(w, e);
    }
    // The file's count falls only once the completion has run: whoever waits for the file's
    // transfers (flush, close) also waits for their completions.
    finish(e);
    {
      Guard guard(w->lock);
      pending(w, file).fetch_sub(1);
    }
    w->finished.fetch_add(1, std::memory_order_release);
    w->finished.notify_all();
  }
  w->running.store(false);
}

int file4queueSettle(FILE4* f, bool drop, uint64_t lo, uint64_t hi) {
  FILE4WORKER* w = writerOf(f);
  if (!w || !f->buffers) return 0;
  int firstError = 0;
  for (;;) {
    if (f->buffers->pendingWrites.load() == 0) break;
    FILE4QUEUED* taken = nullptr;
    FILE4QUEUED* takenTail = nullptr;
    bool busy = false;
    uint32_t finished = 0;
    {
      Guard guard(w->lock);
      finished = w->finished.load();
      // Only the range is asked for, but every queued write of the file is taken so that none
      // overtakes an older one over the same bytes; a write in progress is older than all of them.
      bool any = false;
      for (FILE4QUEUED* e = w->head; e; e = e->next) {
        if (e->file != f) continue;
        any = any || overlaps(e, lo, hi);
        busy = busy || e->state.load() == Q4_BUSY;
      }
      if (!any) {
        // A settle of the whole file also waits for completions still running.
        if (lo == 0 && hi == ~0ull && f->buffers->pendingWrites.load() != 0) {
          busy = true;
        } else {
          break;
        }
      }
      for (FILE4QUEUED* e = busy ? nullptr : w->head; e;) {
        FILE4QUEUED* next = e->next;
        if (e->file == f) {
          unlink(w, e);
          pending(w, f).fetch_sub(1);
          e->state.store(Q4_BUSY);
          if (takenTail)
            takenTail->next = e;
          else
            taken = e;
          takenTail = e;
        }
        e = next;
      }
    }
    // Performed in queue order, so that a later write over the same bytes still wins.
    for (FILE4QUEUED* e = taken; e;) {
      FILE4QUEUED* next = e->next;
      e->next = nullptr;
      e->result = drop ? 0 : file4writePerform(f, e->pos, e->data, e->len);
      if (e->result < 0 && e->report && firstError == 0) firstError = e->result;
      finish(e);
      e = next;
    }
    if (!busy) break;
    w->event.set();
    file4waitChange(w->finished, finished);
  }
  return firstError;
}

int file4queueWrite(FILE4* f, FILE4QUEUED* e) {
  FILE4WORKER* w = writerOf(f);
  e->file = f;
  e->state.store(Q4_QUEUED);
  if (!w) {
    e->result = file4writeDirect(f, e->pos, e->data, e->len);
    const int rc = e->result;
    finish(e);
    return rc;
  }
  // Earlier queued writes over the same bytes are settled first so that the order holds.
  const int settled = file4queueSettle(f, false, e->pos, e->pos + e->len);
  if (settled < 0) {
    int expected = 0;
    f->buffers->backgroundError.compare_exchange_strong(expected, settled);
  }
  {
    Guard fileGuard(*f->critical);
    file4markStale(f, e->pos, e->len);
    Guard guard(w->lock);
    link(w, e);
    pending(w, f).fetch_add(1);
  }
  w->event.set();
  veld::platform::yieldProcessor();
  return R4_QUEUED;
}

void file4queueTruncate(FILE4* f, uint64_t newLen) {
  FILE4WORKER* w = writerOf(f);
  if (!w || f->buffers->pendingWrites.load() == 0) return;
  // Writes reaching past the new length are done now; the length change then cuts them.
  const int rc = file4queueSettle(f, false, newLen, ~0ull);
  if (rc < 0) {
    int expected = 0;
    f->buffers->backgroundError.compare_exchange_strong(expected, rc);
  }
}

bool file4queueRead(FILE4* f, FILE4QUEUED* q) {
  FILE4WORKER* w = readerOf(f);
  if (!w) return false;
  q->file = f;
  q->result = 0;
  q->stale.store(false);
  q->state.store(Q4_QUEUED);
  {
    Guard guard(w->lock);
    link(w, q);
    pending(w, f).fetch_add(1);
  }
  w->event.set();
  return true;
}

void file4queueWait(FILE4QUEUED* q) {
  for (int s = q->state.load(std::memory_order_acquire); s == Q4_QUEUED || s == Q4_BUSY;
       s = q->state.load(std::memory_order_acquire)) {
    file4waitChange(q->state, s);
  }
}

void file4queueCancel(FILE4* f, FILE4QUEUED* q) {
  FILE4WORKER* w = readerOf(f);
  if (!w) return;
  {
    Guard guard(w->lock);
    if (q->state.load() == Q4_QUEUED) {
      unlink(w, q);
      pending(w, f).fetch_sub(1);
      q->state.store(Q4_IDLE);
      q->state.notify_all();
      return;
    }
  }
  file4queueWait(q);
}

void file4queueCancelFile(FILE4* f) {
  FILE4WORKER* w = readerOf(f);
  if (!w || !f->buffers) return;
  while (f->buffers->pendingReads.load() != 0) {
    uint32_t finished = 0;
    {
      Guard guard(w->lock);
      finished = w->finished.load();
      for (FILE4QUEUED* e = w->head; e;) {
        FILE4QUEUED* next = e->next;
        if (e->file == f && e->state.load() == Q4_QUEUED) {
          unlink(w, e);
          pending(w, f).fetch_sub(1);
          e->state.store(Q4_IDLE);
          e->state.notify_all();
        }
        e = next;
      }
    }
    if (f->buffers->pendingReads.load() == 0) break;
    w->event.set();
    file4waitChange(w->finished, finished);
  }
}

int file4backgroundError(FILE4* f, long location) {
  if (!f->buffers) return 0;
  const int rc = f->buffers->backgroundError.exchange(0);
  if (rc == 0) return 0;
  return error4describe(f->c4, E4_WRITE, location, f->name, "queued write to file failed", nullptr);
}
