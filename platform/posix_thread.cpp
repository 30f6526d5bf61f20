// Threads with a chosen stack size and the processor yield, on pthreads.
#include "platform/thread.h"

#include <limits.h>
#include <pthread.h>
#include <sched.h>

#include <type_traits>

namespace veld::platform {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t) && std::is_integral_v<pthread_t>,
              "Thread keeps a pthread_t in a std::uintptr_t");

namespace {

// The classic platform reserves a megabyte of stack whatever the requested (committed) size is;
// small requests such as 5000 bytes therefore get at least that much here as well.
constexpr size_t kMinStack = size_t{1} << 20;

struct StartInfo {
  Thread::Entry entry;
  void* arg;
};

void* trampoline(void* p) {
  StartInfo info = *static_cast<StartInfo*>(p);
  delete static_cast<StartInfo*>(p);
  info.entry(info.arg);
  return nullptr;
}

}  // namespace

Thread::~Thread() { join(); }

bool Thread::start(Entry entry, void* arg, size_t stackSize) {
  if (started_ || entry == nullptr) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  size_t size = stackSize < kMinStack ? kMinStack : stackSize;
  if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = PTHREAD_STACK_MIN;
  bool ok = pthread_attr_setstacksize(&attr, size) == 0;
  auto* info = new StartInfo{entry, arg};
  pthread_t t;
  ok = ok && pthread_create(&t, &attr, trampoline, info) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) {
    delete info;
    return false;
  }
  handle_ = static_cast<std::uintptr_t>(t);
  started_ = true;
  return true;
}

void Thread::join() {
  if (!started_) return;
  pthread_join(static_cast<pthread_t>(handle_), nullptr);
  started_ = false;
  handle_ = 0;
}

void yieldProcessor() { sched_yield(); }

}  // namespace veld::platform
