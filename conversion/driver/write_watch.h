// Watches the files of one folder while it is being written: for the duration of a conversion the
// files opened in that folder are wrapped, and the watch remembers the first failed read, write,
// flush or length change of a file inside the folder. A failure the writer could not report (a
// write-behind write lost at close) thus still keeps an incomplete catalog from being committed.
// After the first failure the folder's files refuse every further write, length change, flush and
// lock, so that the writer stops at its next step instead of going on (or waiting for a lock it
// failed to release) on files already known to be incomplete.
//
// The wrapping is done by one front Env installed while any watch lives: conversions that overlap
// in time (on several threads) share it, and it gives each file to the watch of its folder.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/env.h"

namespace veld::conversion {

class WriteWatch final {
 public:
  // Starts watching; `folder` is compared with file paths after backslashes are turned into
  // slashes. The first watch installs the front Env in front of the current one.
  explicit WriteWatch(const std::string& folder);
  // The last watch restores the Env that was current when the front was installed.
  ~WriteWatch();
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  // Empty while nothing failed; else the operation, the file and the error.
  std::string failure() const;

  const std::string& folder() const { return folder_; }
  void Note(const char* op, const std::string& path, platform::SysError e);
  bool broken() const { return broken_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> broken_{false};
  std::string folder_;
  mutable std::mutex mutex_;
  std::string failure_;
};

}  // namespace veld::conversion
