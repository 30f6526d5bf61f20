// Threads and synchronisation as the engine uses them: a thread with a given stack size, a
// manual-reset event, a critical section, an interlocked increment, and a yield.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace veld::platform {

// A recursive lock, like the critical sections the engine was written against.
class CriticalSection {
 public:
  void enter() { mutex_.lock(); }
  void leave() { mutex_.unlock(); }
  bool tryEnter() { return mutex_.try_lock(); }
  // Lockable, so std::lock_guard<CriticalSection> works.
  void lock() { enter(); }
  void unlock() { leave(); }

 private:
  std::recursive_mutex mutex_;
};

// A manual-reset event: stays set until reset.
class Event {
 public:
  void set();
  void reset();
  // Waits until set or until timeoutMs passes (negative: forever); true when set.
  bool wait(int64_t timeoutMs = -1);
  bool isSet();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// A started thread. join() waits for it; the destructor joins when still joinable.
class Thread {
 public:
  using Entry = void (*)(void* arg);
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();
  // Starts entry(arg) on a new thread with at least stackSize bytes of stack; false on failure.
  bool start(Entry entry, void* arg, size_t stackSize);
  void join();
  bool running() const { return started_; }

 private:
  std::uintptr_t handle_ = 0;  // pthread_t, or the HANDLE on Windows
  bool started_ = false;
};

inline long interlockedIncrement(std::atomic<long>& v) { return v.fetch_add(1) + 1; }
inline long interlockedDecrement(std::atomic<long>& v) { return v.fetch_sub(1) - 1; }
void yieldProcessor();

}  // namespace veld::platform
