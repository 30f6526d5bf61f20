// The per-context file layer: starting and stopping the write-behind and read-ahead threads, the
// per-file buffering state, resetting a handle, and the caller thread's waiting helper.
#include <new>

#include "engine/code4/code4.h"
#include "engine/file4/file4layer.h"
#include "engine/file4/file4worker.h"
#include "platform/env.h"

namespace {

constexpr size_t kWorkerStack = 5000;
constexpr uint32_t kStartWaitMs = 5000;

// Starts one worker and waits (polling and yielding) until it reports that it runs.
FILE4WORKER* startWorker(bool reads) {
  FILE4WORKER* w = new (std::nothrow) FILE4WORKER();
  if (!w) return nullptr;
  w->reads = reads;
  if (!w->thread.start(file4workerMain, w, kWorkerStack)) {
    delete w;
    return nullptr;
  }
  veld::platform::Env* env = veld::platform::Env::current();
  const uint32_t start = env->tickCount();
  while (!w->running.load()) {
    if (env->tickCount() - start > kStartWaitMs) {
      // The thread may still start later; tell it to stop and wait for it before letting go.
      w->stop.store(true);
      w->event.set();
      w->thread.join();
      delete w;
      return nullptr;
    }
    veld::platform::yieldProcessor();
  }
  return w;
}

void stopWorker(FILE4WORKER* w) {
  if (!w) return;
  w->stop.store(true);
  w->event.set();
  w->thread.join();
  delete w;
}

}  // namespace

void file4layerInit(CODE4* c4) {
  FILE4LAYER* layer = new (std::nothrow) FILE4LAYER();
  c4->fileLayer = layer;
  if (!layer || c4->noThreads) return;
  layer->writer = startWorker(false);
  layer->reader = startWorker(true);
}

void file4layerUndo(CODE4* c4) {
  FILE4LAYER* layer = c4->fileLayer;
  if (!layer) return;
  stopWorker(layer->writer);
  stopWorker(layer->reader);
  file4cacheRelease(&layer->cache);
  delete layer;
  c4->fileLayer = nullptr;
}

FILE4LAYER* file4layer(CODE4* c4) { return c4 ? c4->fileLayer : nullptr; }

void file4reset(FILE4* f, CODE4* c4) {
  f->handle.reset();
  f->ownsName = 0;
  f->isTemp = 0;
  f->isReadOnly = 0;
  f->nameCopy = nullptr;
  f->name = nullptr;
  f->c4 = c4;
  f->accessMode = 0;
  f->isLarge = 0;
  f->onDisk = 0;
  f->writeOptimize = 0;
  f->cachedLength = kFile4LenUnknown;
  f->buffered = 0;
  f->bufferWrites = 0;
  f->bufferKind = 0;
  f->critical = nullptr;
  f->buffers = nullptr;
}

bool file4buffersNew(FILE4* f) {
  f->critical = new (std::nothrow) veld::platform::CriticalSection();
  f->buffers = new (std::nothrow) FILE4BUFFERS();
  if (f->critical && f->buffers) return true;
  file4buffersFree(f);
  return false;
}

void file4buffersFree(FILE4* f) {
  delete f->buffers;
  f->buffers = nullptr;
  delete f->critical;
  f->critical = nullptr;
}

namespace {
template <typename T>
void waitChange(const std::atomic<T>& v, T value) {
  // Every change of a watched value is followed by notify_all, so the wait cannot miss it.
  for (int spin = 0; v.load(std::memory_order_acquire) == value; ++spin) {
    if (spin < 64)
      veld::platform::yieldProcessor();
    else
      v.wait(value, std::memory_order_acquire);
  }
}
}  // namespace

void file4waitChange(const std::atomic<int>& v, int value) { waitChange(v, value); }
void file4waitChange(const std::atomic<uint32_t>& v, uint32_t value) { waitChange(v, value); }
