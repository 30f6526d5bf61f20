// The context's life cycle: code4init with its version and size checks and defaults, code4initUndo,
// the process-wide live-context count, closing and unlocking through the data-file hooks, and the
// date picture.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/code4/code4.h"
#include "engine/code4/code4undo.h"
#include "engine/code4/error4.h"
#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"

namespace {

// Sets up and tears down a CODE4 engine context and routes close-all and unlock-all to data-file
// code. code4initLow checks the caller's version and structure size, rebuilds the context in
// place, applies the defaults and starts the file layer. code4initUndo checks the context, then
// code4undoLow closes the data, the logs and the file layer and frees the work buffer. Each
// successful init adds one to a process-wide count and each undo removes one. Closing and
// unlocking do nothing until code4dataHooks installs functions, which are held in atomics.
std::atomic<int> liveContexts{0};
std::atomic<int (*)(CODE4*)> closeAllHook{nullptr};
std::atomic<int (*)(CODE4*)> unlockAllHook{nullptr};

void setDefaults(CODE4* c4) {
  c4->autoOpen = 1;
  c4->createTemp = 0;
  c4->errDefaultUnique = 25;
  c4->errOff = 0;
  c4->errFieldName = 1;
  c4->errOpen = 1;
  c4->errExpr = 1;
  c4->safety = 1;
  c4->compatibility = 25;
  c4->codePage = 0;
  c4->errCreate = 1;
  c4->accessMode = OPEN4_DENY_NONE;
  c4->singleOpen = 1;
  c4->readOnly = 0;
  c4->readLock = 0;
  c4->errGo = 1;
  c4->lockEnforce = 0;
  c4->lockAttempts = -1;
  c4->lockDelay = 100;
  c4->memSizeMemo = 512;
  c4->memSizeBuffer = 32768;
  c4->memSizeSortPool = 61440;
  c4->memSortLimit = size_t{256} << 20;
  c4->memIndexCache = size_t{192} << 20;
  c4->memHeldBackKeys = size_t{16} << 20;
  c4->memSizeSortBuffer = 32768;
  c4->log = 1;
  c4->memSizeBlock = 1024;
  c4->memStartData = 10;
  c4->memExpandData = 5;
  c4->memStartIndex = 10;
  c4->memExpandIndex = 5;
  c4->memStartTag = 10;
  c4->memExpandTag = 5;
  c4->memStartBlock = 10;
  c4->memExpandBlock = 10;
  c4->autoIncrementStart = 1.0;
  c4->writeThrough = 0;
  c4->memoryPercent = 25;
  c4->optimize = -1;
  c4->optimizeWrite = -1;
  c4->collatingSequence = 0;
}

}  // namespace

int code4initLow(CODE4* c4, long version, unsigned long structSize) {
  if (!c4) return error4(nullptr, E4_PARM, L4_CODE4INIT);
  if (version != kEngineVersion) {
    char library[40], headers[40];
    std::snprintf(library, sizeof library, "Library: %ld", kEngineVersion);
    std::snprintf(headers, sizeof headers, "Headers: %ld", version);
    return error4describe(nullptr, E4_VERSION, L4_CODE4INIT, library, headers, nullptr);
  }
  // A size of 0 skips the check; any other value must equal this build's sizeof(CODE4), which
  // catches callers compiled against a different layout.
  if (structSize != 0 && structSize != sizeof(CODE4)) {
    char library[48], header[48];
    std::snprintf(library, sizeof library, "Library struct size: %ld", static_cast<long>(sizeof(CODE4)));
    std::snprintf(header, sizeof header, "Header struct size: %ld", static_cast<long>(structSize));
    return error4describe(nullptr, E4_VERIFY, L4_DESC_STRUCT_SIZE, library, header, nullptr);
  }
  // The one setting a caller may give before initialisation survives the zeroing.
  const int noThreads = c4->noThreads;
  // Placement new value-initialises every member, wiping any earlier state before the defaults are
  // applied.
  new (c4) CODE4();
  c4->noThreads = noThreads;
  // Counted here and uncounted in code4undoLow, so code4liveCount reports the contexts that have
  // been initialised but not undone.
  liveContexts.fetch_add(1);
  setDefaults(c4);
  c4->structTag = kStructTag;
  std::strcpy(c4->datePicture, "MM/DD/YY");
  c4->initialised = 1;
  file4layerInit(c4);  // a thread that fails to start is not reported: the layer runs without it
  return 0;
}

int code4init(CODE4* c4) { return code4initLow(c4, kEngineVersion, sizeof(CODE4)); }

int code4undoLow(CODE4* c4, bool closeData) {
  if (closeData) code4closeAll(c4);
  code4logClose(c4);
  error4logClose(c4);
  file4layerUndo(c4);
  delete[] c4->workBuffer;
  c4->workBuffer = nullptr;
  c4->workBufferLen = 0;
  c4->initialised = 0;
  c4->structTag = 0;
  liveContexts.fetch_sub(1);
  // The result is the errorCode stored in the context, not the return value of code4closeAll.
  return c4->errorCode;
}

int code4initUndo(CODE4* c4) {
  // A context that fails code4check is left as it is and the live count does not change.
  if (code4check(c4, L4_CODE4INITUNDO) < 0) return E4_PARM;
  return code4undoLow(c4, true);
}

int code4liveCount() { return liveContexts.load(); }

void code4dataHooks(const CODE4DATAHOOKS* hooks) {
  closeAllHook.store(hooks ? hooks->closeAll : nullptr);
  unlockAllHook.store(hooks ? hooks->unlockAll : nullptr);
}

int code4closeAll(CODE4* c4) {
  if (code4check(c4, L4_CODE4CLOSEALL) < 0) return E4_PARM;
  int (*hook)(CODE4*) = closeAllHook.load();
  // With no hook installed the call succeeds and does nothing.
  return hook ? hook(c4) : 0;
}

int code4unlock(CODE4* c4) {
  if (code4check(c4, L4_CODE4UNLOCK) < 0) return E4_PARM;
  int (*hook)(CODE4*) = unlockAllHook.load();
  return hook ? hook(c4) : 0;
}

const char* code4dateFormat(CODE4* c4) {
  if (code4check(c4, L4_CODE4DATEFORMAT) < 0) return nullptr;
  return c4->datePicture;
}

int code4dateFormatSet(CODE4* c4, const char* picture) {
  if (code4check(c4, L4_CODE4DATEFORMATSET) < 0) return E4_PARM;
  if (!picture) return error4(c4, E4_PARM_NULL, L4_CODE4DATEFORMATSET);
  // The picture must fit together with its terminator: one of length sizeof datePicture or more is
  // refused and the old picture is kept.
  if (std::strlen(picture) >= sizeof c4->datePicture) return error4(c4, E4_PARM, L4_CODE4DATEFORMATSET);
  std::strcpy(c4->datePicture, picture);
  return 0;
}
