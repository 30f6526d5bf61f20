// Creating, opening and closing engine files: share modes from accessMode, create refused or
// replaced by safety, read-only opens, the mapping of system open errors to engine codes, and the
// orderly close (buffers written out, queued writes settled, temporary files removed).
#include <cstring>
#include <new>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"
#include "engine/file4/file4open.h"

using veld::platform::Access;
using veld::platform::Disposition;
using veld::platform::Env;
using veld::platform::OpenOptions;
using veld::platform::ShareMode;
using veld::platform::SysError;

namespace {

// Maps the three OPEN4 access modes to system share modes; any other value gives false, which
// create turns into R4_NO_CREATE and open into E4_OPEN.
bool shareMode(int accessMode, ShareMode* out) {
  switch (accessMode) {
    case OPEN4_DENY_NONE: *out = ShareMode::denyNone; return true;
    case OPEN4_DENY_RW: *out = ShareMode::exclusive; return true;
    case OPEN4_DENY_WRITE: *out = ShareMode::denyWrite; return true;
    default: return false;
  }
}

// Copies the name into the handle when asked; else keeps the caller's pointer.
int takeName(FILE4* f, const char* name, int copyName, long location) {
  f->name = name;
  if (!copyName) return 0;
  const size_t n = std::strlen(name);
  char* copy = new (std::nothrow) char[n + 1];
  if (!copy) return E4_MEMORY;
  std::memcpy(copy, name, n + 1);
  f->nameCopy = copy;
  f->name = copy;
  f->ownsName = 1;
  return 0;
}

// A handle whose open succeeded but whose name could not be copied is closed again.
int outOfMemory(FILE4* f, CODE4* c4, long location) {
  // The handle is closed and the buffering state freed before file4reset sets the pointers to them
  // to null.
  f->handle.reset();
  file4buffersFree(f);
  file4reset(f, c4);
  return error4(c4, E4_MEMORY, location);
}

}  // namespace

// Groups the listed system error numbers into not found, too many open files, permission and write
// failures; any other number becomes E4_OPEN.
int file4openError(SysError e) {
  switch (static_cast<uint32_t>(e)) {
    case 2: case 3: case 15: case 123: case 161: case 267: case 1112: case 1215:
      return E4_FILE_FIND;
    case 4:
      return E4_NUM_FILES;
    case 5: case 32: case 108:
      return E4_PERMISSION;
    case 39: case 112:
      return E4_WRITE;
    default:
      return E4_OPEN;
  }
}

// A file counts as open while its buffering state exists: file4reset sets buffers to null, so a
// reset or closed handle reads as not open.
bool file4isOpen(const FILE4* f) { return f && f->buffers != nullptr; }

int file4createLow(FILE4* f, CODE4* c4, const char* name) {
  if (!f || !c4 || !name) return error4(c4, E4_PARM_NULL, L4_FILE4CREATELOW);
  c4->errorCode = 0;
  ShareMode share;
  if (!shareMode(c4->accessMode, &share)) return R4_NO_CREATE;
  Env* env = Env::current();
  OpenOptions options;
  options.access = Access::readWrite;
  options.share = share;
  options.writeThrough = c4->writeThrough > 0;
  // An existing file is refused under safety; otherwise it is opened exclusively as a probe, which
  // fails while the file is open elsewhere and is closed again when the block ends, before the
  // real open.
  if (env->exists(name)) {
    if (c4->safety) return R4_NO_CREATE;
    // Replacing a file: it must not be open elsewhere, which an exclusive open proves.
    std::unique_ptr<veld::platform::File> probe;
    OpenOptions exclusive;
    exclusive.share = ShareMode::exclusive;
    if (env->open(name, exclusive, &probe) != SysError::ok) return R4_NO_CREATE;
  }
  // Under safety, createNew also refuses a file that appeared after the existence check.
  options.disposition = c4->safety ? Disposition::createNew : Disposition::createAlways;
  std::unique_ptr<veld::platform::File> handle;
  if (env->open(name, options, &handle) != SysError::ok) return R4_NO_CREATE;
  // Buffers are allocated only after the open succeeds; if allocation fails, the new handle is
  // closed as it goes out of scope.
  if (!file4buffersNew(f)) return error4(c4, E4_MEMORY, L4_FILE4CREATELOW);
  f->handle = std::move(handle);
  f->name = name;
  return 0;
}

int file4create(FILE4* f, CODE4* c4, const char* name, int copyName) {
  if (!f || !c4) return error4(c4, E4_PARM_NULL, L4_FILE4CREATE);
  file4adjustBudget(c4);
  file4reset(f, c4);
  if (c4->errorCode < 0) return -1;
  if (!name) return file4tempLow(f, c4, c4->createTemp, c4->createTemp, nullptr);
  const int rc = file4createLow(f, c4, name);
  // With errCreate zero a refused create is quiet: errorCode holds R4_NO_CREATE and nothing is
  // raised.
  if (rc == R4_NO_CREATE) {
    if (!c4->errCreate) {
      c4->errorCode = R4_NO_CREATE;
      return R4_NO_CREATE;
    }
    return error4describe(c4, E4_CREATE, L4_FILE4CREATE, name, nullptr, nullptr);
  }
  if (rc < 0) return rc;
  if (takeName(f, name, copyName, L4_FILE4CREATE) < 0) return outOfMemory(f, c4, L4_FILE4CREATE);
  f->accessMode = c4->accessMode;
  f->onDisk = 1;
  // A createTemp of 1 marks the file for removal at close.
  if (c4->createTemp == 1) f->isTemp = 1;
  return 0;
}

int file4openLow(FILE4* f, CODE4* c4, const char* name) {
  c4->errorCode = 0;
  Env* env = Env::current();
  OpenOptions options;
  options.disposition = Disposition::openExisting;
  options.writeThrough = c4->writeThrough > 0;
  if (!shareMode(c4->accessMode, &options.share)) return E4_OPEN;
  bool readOnlyAttribute = false;
  // An attribute that cannot be read counts as writable. The attribute or c4->readOnly == 1 opens
  // for reading only and sets isReadOnly, which file4lenSet refuses.
  if (env->isReadOnly(name, &readOnlyAttribute) != SysError::ok) readOnlyAttribute = false;
  const bool readOnly = readOnlyAttribute || c4->readOnly == 1;
  options.access = readOnly ? Access::read : Access::readWrite;
  std::unique_ptr<veld::platform::File> handle;
  const SysError e = env->open(name, options, &handle);
  if (e != SysError::ok) return file4openError(e);
  if (!file4buffersNew(f)) return E4_MEMORY;
  f->handle = std::move(handle);
  f->isReadOnly = readOnly ? 1 : 0;
  f->name = name;
  return 0;
}

int file4open(FILE4* f, CODE4* c4, const char* name, int copyName) {
  if (!f || !c4 || !name) return error4(c4, E4_PARM, L4_FILE4OPEN);
  if (c4->errorCode < 0) return -1;
  file4adjustBudget(c4);
  file4reset(f, c4);
  const int rc = file4openLow(f, c4, name);
  if (rc < 0) {
    // A memory failure is raised even when errOpen is zero; other failures are then a quiet
    // R4_NO_OPEN.
    if (rc == E4_MEMORY) return error4(c4, E4_MEMORY, L4_FILE4OPEN);
    if (c4->errOpen) return error4describe(c4, rc, L4_FILE4OPEN, name, nullptr, nullptr);
    c4->errorCode = R4_NO_OPEN;
    return R4_NO_OPEN;
  }
  if (takeName(f, name, copyName, L4_FILE4OPEN) < 0) return outOfMemory(f, c4, L4_FILE4OPEN);
  f->accessMode = c4->accessMode;
  f->onDisk = 1;
  uint64_t len = 0;
  // A file already 4 GiB or longer is marked large; a failed length query leaves the mark clear.
  if (f->handle->length(&len) == SysError::ok && (len >> 32) != 0) f->isLarge = 1;
  return 0;
}

int file4close(FILE4* f) {
  if (!f) return error4(nullptr, E4_PARM_NULL, L4_FILE4CLOSE);
  if (!file4isOpen(f)) return 0;
  CODE4* c4 = f->c4;
  // An error held before the close is noted now: the close still runs, and returns -1 unless a
  // close step failed.
  const bool heldError = c4 && c4->errorCode < 0;
  int rc = 0;
  if (f->onDisk) {
    if (f->buffered) {
      // A temporary file's blocks are not worth writing: it is removed below.
      const int ended = file4cacheEnd(f, f->isTemp == 0);
      if (ended < 0 && rc == 0) rc = error4describe(c4, E4_WRITE, L4_FILE4CLOSE, f->name, nullptr, nullptr);
    }
    // Read-ahead of f is taken back before queued writes are settled; a temporary file's queued
    // writes are dropped, and the others are performed.
    file4queueCancelFile(f);
    const int settled = file4queueSettle(f, f->isTemp != 0);
    if (settled < 0 && rc == 0) rc = error4describe(c4, E4_WRITE, L4_FILE4CLOSE, f->name, nullptr, nullptr);
    // Only the first failure is kept: each later step sets rc only while it is still 0.
    if (!f->isTemp && rc == 0) rc = file4backgroundError(f, L4_FILE4CLOSE);
    // The handle is closed before a temporary file is removed by its name.
    f->handle.reset();
    if (f->isTemp && f->name && Env::current()->remove(f->name) != SysError::ok && rc == 0)
      rc = error4describe(c4, E4_REMOVE, L4_FILE4CLOSE, f->name, nullptr, nullptr);
  } else {
    // A temporary file that never reached the disk: its blocks are simply let go.
    file4cacheEnd(f, false);
  }
  // The name copy is freed after the last use of f->name above.
  file4buffersFree(f);
  delete[] f->nameCopy;
  file4reset(f, c4);
  if (rc < 0) return rc;
  return heldError ? -1 : 0;
}
