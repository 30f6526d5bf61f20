// Reading and writing engine files: file4read, file4readAll, file4readError and file4write, served
// from the block cache, the read-ahead buffer, or the system file, as the file's state says.
#include <cstdio>
#include <cstring>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"

namespace {

bool cacheable(const FILE4* f, uint64_t pos, unsigned len) {
  return f->buffered && !f->isLarge && pos + len <= k4GiB && pos + len >= pos;
}

// The file's own read-ahead buffer answers when it holds the whole range and no write touched it.
bool fromReadAhead(FILE4* f, uint64_t pos, void* buf, unsigned len) {
  FILE4QUEUED& q = f->buffers->readAhead;
  if (q.state.load() == Q4_IDLE) return false;
  file4queueWait(&q);
  if (q.state.load() != Q4_DONE || q.stale.load() || q.result < 0) return false;
  if (pos < q.pos || pos + len > q.pos + static_cast<unsigned>(q.result)) return false;
  std::memcpy(buf, q.data + (pos - q.pos), len);
  return true;
}

// Large reads (sequential scans read 16 KiB and more at a time) go past the cache where it holds
// none of their blocks: the cache would read the same bytes from the file, at the cost of a copy
// more and of pushing out the blocks other reads come back to. The blocks it holds at the start of
// the range (a scan that began with single records) are taken from it first.
constexpr unsigned kReadAroundMin = 16384;

bool readAround(FILE4* f, uint64_t pos, void* buf, unsigned len, unsigned* got, int* rc) {
  if (len < kReadAroundMin || !f->onDisk || !f->handle) return false;
  const unsigned front = file4cacheHeldFront(f, pos, len);
  if (len - front < kReadAroundMin / 2) return false;
  unsigned fromCache = 0;
  if (front > 0) {
    *rc = file4cacheRead(f, pos, buf, front, &fromCache);
    if (*rc < 0 || fromCache < front) {
      *got = fromCache;
      return true;
    }
  }
  unsigned direct = 0;
  *rc = file4readDirect(f, pos + front, static_cast<char*>(buf) + front, len - front, &direct);
  *got = front + direct;
  // Past the end of the system file, writes kept in memory may reach further: the cache knows.
  return *rc < 0 || *got == len || !f->bufferWrites;
}

}  // namespace

int file4readQuiet(FILE4* f, uint64_t pos, void* buf, unsigned len, unsigned* got) {
  *got = 0;
  if (len == 0) return 0;
  if (cacheable(f, pos, len)) {
    int rc = 0;
    if (readAround(f, pos, buf, len, got, &rc)) return rc;
    return file4cacheRead(f, pos, buf, len, got);
  }
  if (!f->onDisk) return 0;
  if (!f->isLarge && fromReadAhead(f, pos, buf, len)) {
    *got = len;
    return 0;
  }
  return file4readDirect(f, pos, buf, len, got);
}

unsigned file4read(FILE4* f, uint64_t pos, void* buf, unsigned len) {
  if (!f) {
    error4(nullptr, E4_PARM_NULL, L4_FILE4READ);
    return 0;
  }
  if (!file4isOpen(f) || (!buf && len)) {
    error4(f->c4, E4_PARM, L4_FILE4READ);
    return 0;
  }
  if (f->c4->errorCode < 0) return 0;
  unsigned got = 0;
  if (file4readQuiet(f, pos, buf, len, &got) < 0) {
    file4readError(f, pos, len, "file4read");
    return 0;
  }
  return got;
}

int file4readAll(FILE4* f, uint64_t pos, void* buf, unsigned len) {
  if (!f) return error4(nullptr, E4_PARM_NULL, L4_FILE4READALL);
  if (!file4isOpen(f) || (!buf && len)) return error4(f->c4, E4_PARM, L4_FILE4READALL);
  if (f->c4->errorCode < 0) return -1;
  if (!f->onDisk && !f->buffered) return error4(f->c4, E4_OPT, L4_FILE4READALL);
  unsigned got = 0;
  if (file4readQuiet(f, pos, buf, len, &got) < 0 || got != len) return file4readError(f, pos, len, "file4readAll");
  return 0;
}

int file4readError(FILE4* f, uint64_t pos, unsigned len, const char* operation) {
  if (!f) return error4(nullptr, E4_PARM_NULL, L4_FILE4READERROR);
  char where[48];
  std::snprintf(where, sizeof where, "%19lu %19u", static_cast<unsigned long>(static_cast<uint32_t>(pos)), len);
  return error4describe(f->c4, E4_READ, L4_FILE4READERROR, f->name, where, operation);
}

int file4write(FILE4* f, uint64_t pos, const void* data, unsigned len) {
  if (!f) return error4(nullptr, E4_PARM_NULL, L4_FILE4WRITE);
  if (!file4isOpen(f) || (!data && len)) return error4(f->c4, E4_PARM, L4_FILE4WRITE);
  CODE4* c4 = f->c4;
  if (c4->errorCode < 0) return -1;
  if (f->isReadOnly)
    return error4describe(c4, E4_WRITE, L4_FILE4WRITE, f->name, "attempt to write to a read-only file", nullptr);
  if (const int bg = file4backgroundError(f, L4_FILE4WRITE)) return bg;
  if (len == 0) return 0;
  const uint64_t end = pos + len;
  if (end < pos) return error4(c4, E4_PARM, L4_FILE4WRITE);
  if (!f->isLarge && end <= k4GiB) {
    if (f->buffered) {
      if (f->bufferWrites) {
        if (file4cacheWrite(f, pos, data, len) < 0)
          return error4describe(c4, E4_WRITE, L4_FILE4WRITE, f->name, nullptr, nullptr);
        return 0;
      }
      file4cacheUpdate(f, pos, data, len);
    }
    if (!f->onDisk) {
      const int rc = file4materialize(f);
      if (rc < 0) return rc;
    }
  } else if (f->buffered) {
    // A file that grows past 4 GiB leaves the cache: its blocks are written out first.
    if (file4cacheEnd(f, true) < 0) return error4describe(c4, E4_WRITE, L4_FILE4WRITE, f->name, nullptr, nullptr);
  }
  if (file4writeDirect(f, pos, data, len) < 0) return error4describe(c4, E4_WRITE, L4_FILE4WRITE, f->name, nullptr, nullptr);
  if (end > k4GiB) f->isLarge = 1;
  return 0;
}
