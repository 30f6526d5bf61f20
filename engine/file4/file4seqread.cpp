// The sequential reader: delivers a file's bytes in order from a caller-supplied buffer used in
// 1024-byte units. With the read-ahead thread the buffer is split in halves: while one half is
// consumed the thread fills the other; a write that touches a filled half makes it read again.
#include <cstring>
#include <new>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"

namespace {

constexpr unsigned kUnit = 1024;

struct Halves {
  FILE4QUEUED request[2];
  unsigned size = 0;
  int current = 0;
  uint64_t next = 0;  // position of the next request
};

Halves* halvesOf(FILE4SEQ_READ* r) { return static_cast<Halves*>(r->doubleBuffer); }

char* region(FILE4SEQ_READ* r) {
  Halves* h = halvesOf(r);
  return h ? h->request[h->current].data : r->buffer;
}

void request(FILE4SEQ_READ* r, Halves* h, int which, unsigned len) {
  FILE4QUEUED& q = h->request[which];
  q.pos = h->next;
  q.len = len;
  h->next += len;
  if (!file4queueRead(r->file, &q)) q.state.store(Q4_IDLE);
}

// Makes the current region hold the next bytes; returns the bytes now available or E4_READ.
int fill(FILE4SEQ_READ* r, bool first) {
  FILE4* f = r->file;
  unsigned got = 0;
  if (Halves* h = halvesOf(r)) {
    if (!first) {
      // The consumed half is asked for again, further on; reading goes on in the other one.
      request(r, h, h->current, h->size);
      h->current ^= 1;
    }
    FILE4QUEUED& q = h->request[h->current];
    file4queueWait(&q);
    // A short half met the end of the file as it was then: read again in case it has grown.
    if (q.state.load() == Q4_DONE && !q.stale.load() && q.result == static_cast<int>(q.len)) {
      got = static_cast<unsigned>(q.result);
    } else if (file4readQuiet(f, q.pos, q.data, q.len, &got) < 0) {
      return E4_READ;
    }
    q.state.store(Q4_IDLE);
    r->pos = h->next;
  } else {
    const unsigned skew = first ? static_cast<unsigned>(r->pos % kUnit) : 0;
    if (file4readQuiet(f, r->pos, r->buffer, r->total - skew, &got) < 0) return E4_READ;
    r->pos += got;
  }
  r->working = got;
  r->avail = got;
  return static_cast<int>(got);
}

int readCheck(FILE4SEQ_READ* r, const void* dest, unsigned len, long location) {
  if (!r || !r->file) return error4(nullptr, E4_PARM_NULL, location);
  if (!dest && len) return error4(r->file->c4, E4_PARM_NULL, location);
  if (r->file->c4->errorCode < 0) return -1;
  return 0;
}

}  // namespace

int file4seqReadInit(FILE4SEQ_READ* r, FILE4* f, uint64_t startPos, void* buffer, unsigned size) {
  if (!r || !f) return error4(f ? f->c4 : nullptr, E4_PARM_NULL, L4_FILE4SEQREADINIT);
  if (!file4isOpen(f)) return error4(f->c4, E4_PARM, L4_FILE4SEQREADINIT);
  CODE4* c4 = f->c4;
  if (c4->errorCode < 0) return -1;
  if (f->buffered && f->onDisk && file4cacheFlush(f) < 0)
    return error4describe(c4, E4_WRITE, L4_FILE4SEQREADINIT, f->name, nullptr, nullptr);
  r->file = f;
  r->pos = startPos;
  r->buffer = static_cast<char*>(buffer);
  r->total = buffer ? size & ~(kUnit - 1) : 0;
  r->working = 0;
  r->avail = 0;
  r->doubleBuffer = nullptr;
  FILE4LAYER* layer = c4->fileLayer;
  if (r->total < 2 * kUnit || !layer || !layer->reader || f->buffered || !f->onDisk || f->isLarge) return 0;
  Halves* h = new (std::nothrow) Halves();
  if (!h) return 0;  // plain buffering works as well, only slower
  h->size = (r->total / 2) & ~(kUnit - 1);
  h->request[0].data = r->buffer;
  h->request[1].data = r->buffer + h->size;
  if (!file4watchAdd(f, &h->request[0])) {
    delete h;
    return 0;
  }
  if (!file4watchAdd(f, &h->request[1])) {
    file4watchRemove(f, &h->request[0]);
    delete h;
    return 0;
  }
  r->doubleBuffer = h;
  h->next = startPos;
  // The first half is shortened so that later requests fall on 1024-byte boundaries.
  request(r, h, 0, h->size - static_cast<unsigned>(startPos % kUnit));
  request(r, h, 1, h->size);
  r->pos = h->next;
  return 0;
}

int file4seqReadInitDo(FILE4SEQ_READ* r) {
  if (!r) return error4(nullptr, E4_PARM_NULL, L4_FILE4SEQREADINIT);
  Halves* h = halvesOf(r);
  if (!h) return 0;
  for (FILE4QUEUED& q : h->request) {
    file4queueCancel(r->file, &q);
    file4watchRemove(r->file, &q);
  }
  delete h;
  r->doubleBuffer = nullptr;
  return 0;
}

unsigned file4seqRead(FILE4SEQ_READ* r, void* dest, unsigned len) {
  if (readCheck(r, dest, len, L4_FILE4SEQREAD) != 0) return 0;
  char* out = static_cast<char*>(dest);
  FILE4* f = r->file;
  if (r->total == 0) {
    // No buffer: every call reads the file directly.
    unsigned got = 0;
    if (file4readQuiet(f, r->pos, out, len, &got) < 0) {
      file4readError(f, r->pos, len, "file4seqRead");
      return 0;
    }
    r->pos += got;
    return got;
  }
  unsigned delivered = 0;
  while (delivered < len) {
    if (r->avail == 0) {
      const bool first = r->working == 0;
      const uint64_t at = r->pos;
      const int got = fill(r, first);
      if (got < 0) {
        file4readError(f, at, len - delivered, "file4seqRead");
        break;
      }
      if (got == 0) break;
    }
    const unsigned n = len - delivered < r->avail ? len - delivered : r->avail;
    std::memcpy(out + delivered, region(r) + (r->working - r->avail), n);
    r->avail -= n;
    delivered += n;
  }
  return delivered;
}

int file4seqReadNext(FILE4SEQ_READ* r, void* scratch, unsigned len, const char** out) {
  const int checked = readCheck(r, scratch, len, L4_FILE4SEQREADALL);
  if (checked) return checked;
  if (r->total != 0 && r->avail >= len) {
    *out = region(r) + (r->working - r->avail);
    r->avail -= len;
    return 0;
  }
  *out = static_cast<const char*>(scratch);
  return file4seqReadAll(r, scratch, len);
}

int file4seqReadAll(FILE4SEQ_READ* r, void* dest, unsigned len) {
  const int checked = readCheck(r, dest, len, L4_FILE4SEQREADALL);
  if (checked) return checked;
  const uint64_t at = r->pos;
  const unsigned got = file4seqRead(r, dest, len);
  if (r->file->c4->errorCode < 0) return r->file->c4->errorCode;
  if (got != len) return file4readError(r->file, at, len, "file4seqReadAll");
  return 0;
}
