// The sequential writer: fills a caller-supplied buffer in 1024-byte units and writes it out when
// full. With the write-behind thread, the buffer is split in halves: a full half is queued and the
// writer goes on in the other one, waiting for that half's earlier write before reusing it.
#include <cstring>
#include <new>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"

namespace {

constexpr unsigned kUnit = 1024;

struct Halves {
  FILE4QUEUED entry[2];
  char* start[2] = {};
  unsigned size = 0;
  int current = 0;
};

Halves* halvesOf(FILE4SEQ_WRITE* w) { return static_cast<Halves*>(w->doubleBuffer); }

// Halves are used when the write-behind thread runs and the file's writes do not stay in memory.
bool wantsHalves(const FILE4SEQ_WRITE* w) {
  const FILE4* f = w->file;
  FILE4LAYER* layer = f->c4->fileLayer;
  return w->total >= 2 * kUnit && layer && layer->writer && f->onDisk && !f->bufferWrites && !f->isReadOnly;
}

char* region(FILE4SEQ_WRITE* w) {
  Halves* h = halvesOf(w);
  return h ? h->start[h->current] : w->buffer;
}

int raiseWrite(FILE4SEQ_WRITE* w, long location) {
  return error4describe(w->file->c4, E4_WRITE, location, w->file->name, nullptr, nullptr);
}

// Waits for a half's queued write; its failure is raised here, on the caller's thread.
int settleHalf(FILE4SEQ_WRITE* w, FILE4QUEUED* e, long location) {
  file4queueWait(e);
  const bool failed = e->state.load() == Q4_DONE && e->result < 0;
  e->state.store(Q4_IDLE);
  e->result = 0;
  if (!failed) return 0;
  return w->file->c4->errorCode < 0 ? -1 : raiseWrite(w, location);
}

// Writes out the filled part of the current region.
int flushPart(FILE4SEQ_WRITE* w, long location) {
  if (w->working == 0) return 0;
  FILE4* f = w->file;
  Halves* h = halvesOf(w);
  if (!h && wantsHalves(w)) {
    h = new (std::nothrow) Halves();
    if (h) {
      // Only from the start of the buffer: nothing is in the second half yet.
      h->size = (w->total / 2) & ~(kUnit - 1);
      h->start[0] = w->buffer;
      h->start[1] = w->buffer + h->size;
      w->doubleBuffer = h;
      if (w->working > h->size) h = nullptr;  // this fill was planned for the whole buffer
    }
  }
  if (!h || w->working > h->size) {
    const int rc = file4write(f, w->pos, w->buffer, w->working);
    if (rc < 0) return rc;
    w->pos += w->working;
    w->working = 0;
    h = halvesOf(w);
    w->limit = h ? h->size : w->total;
    if (h) h->current = 0;
    return 0;
  }
  if (f->isReadOnly)
    return error4describe(f->c4, E4_WRITE, location, f->name, "attempt to write to a read-only file", nullptr);
  if (f->buffered) file4cacheUpdate(f, w->pos, region(w), w->working);
  if (w->pos + w->working > k4GiB) f->isLarge = 1;
  FILE4QUEUED* e = &h->entry[h->current];
  e->pos = w->pos;
  e->data = h->start[h->current];
  e->len = w->working;
  const int rc = file4queueWrite(f, e);
  if (rc < 0) {
    e->state.store(Q4_IDLE);
    return raiseWrite(w, location);
  }
  w->pos += w->working;
  w->working = 0;
  w->limit = h->size;
  h->current ^= 1;
  return settleHalf(w, &h->entry[h->current], location);
}

int writeCheck(FILE4SEQ_WRITE* w, const void* data, unsigned len, long location) {
  if (!w || !w->file) return error4(nullptr, E4_PARM_NULL, location);
  if (!data && len) return error4(w->file->c4, E4_PARM_NULL, location);
  if (w->file->c4->errorCode < 0) return -1;
  return 0;
}

}  // namespace

int file4seqWriteInit(FILE4SEQ_WRITE* w, FILE4* f, uint64_t startPos, void* buffer, unsigned size) {
  if (!w || !f) return error4(f ? f->c4 : nullptr, E4_PARM_NULL, L4_FILE4SEQWRITEINIT);
  if (!file4isOpen(f)) return error4(f->c4, E4_PARM, L4_FILE4SEQWRITEINIT);
  if (f->c4->errorCode < 0) return -1;
  w->file = f;
  w->pos = startPos;
  w->buffer = static_cast<char*>(buffer);
  w->total = buffer ? size & ~(kUnit - 1) : 0;
  w->working = 0;
  w->doubleBuffer = nullptr;
  // The first fill is shortened so that later writes start on 1024-byte boundaries.
  const unsigned skew = static_cast<unsigned>(startPos % kUnit);
  w->limit = w->total > skew ? w->total - skew : w->total;
  if (w->total >= 2 * kUnit && wantsHalves(w)) {
    Halves* h = new (std::nothrow) Halves();
    if (h) {
      h->size = (w->total / 2) & ~(kUnit - 1);
      h->start[0] = w->buffer;
      h->start[1] = w->buffer + h->size;
      w->doubleBuffer = h;
      w->limit = h->size - skew;
    }
  }
  return 0;
}

int file4seqWrite(FILE4SEQ_WRITE* w, const void* data, unsigned len) {
  const int checked = writeCheck(w, data, len, L4_FILE4SEQWRITE);
  if (checked) return checked;
  const char* in = static_cast<const char*>(data);
  if (w->total == 0) {
    // No buffer: every call writes straight through.
    const int rc = file4write(w->file, w->pos, in, len);
    if (rc == 0) w->pos += len;
    return rc;
  }
  while (len > 0) {
    const unsigned space = w->limit - w->working;
    const unsigned n = len < space ? len : space;
    std::memcpy(region(w) + w->working, in, n);
    w->working += n;
    in += n;
    len -= n;
    if (w->working == w->limit) {
      const int rc = flushPart(w, L4_FILE4SEQWRITE);
      if (rc < 0) return rc;
    }
  }
  return 0;
}

int file4seqWriteRepeat(FILE4SEQ_WRITE* w, long count, char ch) {
  const int checked = writeCheck(w, &ch, 0, L4_FILE4SEQWRITEREPEAT);
  if (checked) return checked;
  if (count < 0) return error4(w->file->c4, E4_PARM, L4_FILE4SEQWRITEREPEAT);
  char piece[512];
  std::memset(piece, ch, sizeof piece);
  while (count > 0) {
    const unsigned n = count < static_cast<long>(sizeof piece) ? static_cast<unsigned>(count) : sizeof piece;
    const int rc = file4seqWrite(w, piece, n);
    if (rc < 0) return rc;
    count -= n;
  }
  return 0;
}

int file4seqWriteFlush(FILE4SEQ_WRITE* w) {
  if (!w || !w->file) return error4(nullptr, E4_PARM_NULL, L4_FILE4SEQWRITEFLUSH);
  int rc = w->file->c4->errorCode < 0 ? -1 : flushPart(w, L4_FILE4SEQWRITEFLUSH);
  if (Halves* h = halvesOf(w)) {
    // Both halves settle and the state goes, whatever happened before.
    for (FILE4QUEUED& e : h->entry) {
      const int settled = settleHalf(w, &e, L4_FILE4SEQWRITEFLUSH);
      if (rc == 0 && settled < 0) rc = settled;
    }
    delete h;
    w->doubleBuffer = nullptr;
    w->limit = w->total;
  }
  return rc;
}
