// Byte-range locks of engine files: lockAttempts tries lockDelay hundredths of a second apart, a
// lock held elsewhere giving R4_LOCKED at the end; zero-length ranges and exclusively opened files
// need no system call.
#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"

using veld::platform::SysError;

namespace {

// Checks shared by lock and unlock: 0 to go on, 1 when nothing needs doing, or an error.
int lockCheck(FILE4* f, uint64_t pos, uint64_t len, long location) {
  if (!f) return error4(nullptr, E4_PARM_NULL, location);
  if (!file4isOpen(f) || static_cast<int32_t>(static_cast<uint32_t>(pos)) < 0 ||
      static_cast<int32_t>(static_cast<uint32_t>(len)) < 0)
    return error4(f->c4, E4_PARM, location);
  if (f->c4->errorCode < 0) return -1;
  if (len == 0 || f->accessMode == OPEN4_DENY_RW || !f->handle) return 1;
  return 0;
}

}  // namespace

int file4lock(FILE4* f, uint64_t pos, uint64_t len) {
  const int checked = lockCheck(f, pos, len, L4_FILE4LOCK);
  if (checked != 0) return checked > 0 ? 0 : checked;
  CODE4* c4 = f->c4;
  const int attempts = c4->lockAttempts == 0 ? 1 : c4->lockAttempts;
  veld::platform::Env* env = veld::platform::Env::current();
  for (int attempt = 1;; ++attempt) {
    const SysError e = f->handle->lock(pos, len);
    if (e == SysError::ok) return 0;
    if (e != SysError::lockViolation) return error4describe(c4, E4_LOCK, L4_FILE4LOCK, f->name, nullptr, nullptr);
    if (attempts > 0 && attempt >= attempts) return R4_LOCKED;
    env->sleepMs(static_cast<uint32_t>(c4->lockDelay > 0 ? c4->lockDelay : 0) * 10u);
  }
}

int file4unlock(FILE4* f, uint64_t pos, uint64_t len) {
  const int checked = lockCheck(f, pos, len, L4_FILE4UNLOCK);
  if (checked != 0) return checked > 0 ? 0 : checked;
  // Others may read what is unlocked: buffered blocks of a shared file are written out first. A
  // failed write still releases the range (the error is returned), so that the caller's next
  // attempt does not find its own lock in the way.
  int rc = 0;
  if (f->writeOptimize == 1 && file4optimizeWrite(f, 0) < 0) rc = -1;
  if (rc == 0 && f->buffered && file4cacheFlush(f) < 0)
    rc = error4describe(f->c4, E4_WRITE, L4_FILE4UNLOCK, f->name, nullptr, nullptr);
  if (f->handle->unlock(pos, len) != SysError::ok && rc == 0)
    rc = error4describe(f->c4, E4_UNLOCK, L4_FILE4UNLOCK, f->name, nullptr, nullptr);
  return rc;
}
