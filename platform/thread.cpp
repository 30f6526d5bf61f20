// The manual-reset event, the same on every platform (the threads are in posix_thread.cpp and
// win32_thread.cpp).
#include "platform/thread.h"

#include <chrono>

namespace veld::platform {

void Event::set() {
  std::lock_guard<std::mutex> g(mutex_);
  set_ = true;
  cv_.notify_all();
}

void Event::reset() {
  std::lock_guard<std::mutex> g(mutex_);
  set_ = false;
}

bool Event::wait(int64_t timeoutMs) {
  std::unique_lock<std::mutex> g(mutex_);
  if (timeoutMs < 0) {
    cv_.wait(g, [this] { return set_; });
    return true;
  }
  return cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return set_; });
}

bool Event::isSet() {
  std::lock_guard<std::mutex> g(mutex_);
  return set_;
}

}  // namespace veld::platform
