// The scoped suspension of a context's sticky error, for cleanup that must run after a failure
// (undoing keys, unlocking, closing): the error code is saved and cleared on entry and the saved
// failure is put back on exit, so the failure that started the cleanup stays the one reported.
// One thread, like the context.
#pragma once

#include "engine/internal.h"

#include "engine/code4/code4.h"

class ERROR4SUSPEND {
 public:
  enum Mode {
    // Cleared on entry, the saved code back on exit: whatever the cleanup raised is dropped.
    restoreSaved,
    // Cleared and put back only when an error was pending: with none pending, an error the
    // cleanup raises is kept as the first one.
    keepFirstError,
  };
  explicit ERROR4SUSPEND(CODE4* c4, Mode mode = restoreSaved) : c4_(c4), saved_(c4->errorCode), mode_(mode) {
    if (mode_ == restoreSaved || saved_ < 0) c4_->errorCode = 0;
  }
  ~ERROR4SUSPEND() {
    if (mode_ == restoreSaved || saved_ < 0) c4_->errorCode = saved_;
  }
  ERROR4SUSPEND(const ERROR4SUSPEND&) = delete;
  ERROR4SUSPEND& operator=(const ERROR4SUSPEND&) = delete;

  // The code that was pending on entry.
  int saved() const { return saved_; }
  // Clears what one step of the cleanup raised, so that the next step runs.
  void clear() { c4_->errorCode = 0; }

 private:
  CODE4* c4_;
  int saved_;
  Mode mode_;
};
