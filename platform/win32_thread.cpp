// Threads with a chosen stack size and the processor yield, on the Win32 API (_beginthreadex, so
// that the C runtime knows the thread).
#include <process.h>
#include <windows.h>

#include "platform/thread.h"

namespace veld::platform {

namespace {

// The system reserves a megabyte of stack whatever the requested (committed) size is; small
// requests such as 5000 bytes get at least that much.
constexpr size_t kMinStack = size_t{1} << 20;

struct StartInfo {
  Thread::Entry entry;
  void* arg;
};

unsigned __stdcall trampoline(void* p) {
  StartInfo info = *static_cast<StartInfo*>(p);
  delete static_cast<StartInfo*>(p);
  info.entry(info.arg);
  return 0;
}

}  // namespace

Thread::~Thread() { join(); }

bool Thread::start(Entry entry, void* arg, size_t stackSize) {
  if (started_ || entry == nullptr) return false;
  size_t size = stackSize < kMinStack ? kMinStack : stackSize;
  auto* info = new StartInfo{entry, arg};
  uintptr_t h = _beginthreadex(nullptr, static_cast<unsigned>(size), trampoline, info,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (h == 0) {
    delete info;
    return false;
  }
  handle_ = h;
  started_ = true;
  return true;
}

void Thread::join() {
  if (!started_) return;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  started_ = false;
  handle_ = 0;
}

void yieldProcessor() { SwitchToThread(); }

}  // namespace veld::platform
