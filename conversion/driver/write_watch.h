// Watches the files of one folder while it is being written: installed as the current Env for the
// duration of a conversion, it forwards every call and remembers the first failed read, write,
// flush or length change of a file inside the folder. A failure the writer could not report (a
// write-behind write lost at close) thus still keeps an incomplete catalog from being committed.
// After the first failure the folder's files refuse every further write, length change, flush and
// lock, so that the writer stops at its next step instead of going on (or waiting for a lock it
// failed to release) on files already known to be incomplete.
//
// Process-wide while installed: conversions that overlap in time must not each install one.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/env.h"

namespace veld::conversion {

class WriteWatch final : public platform::EnvWrapper {
 public:
  // Installs itself in front of the current Env; `folder` is compared with file paths after
  // backslashes are turned into slashes.
  explicit WriteWatch(const std::string& folder);
  // Restores the Env that was current when it was installed.
  ~WriteWatch() override;

  // Empty while nothing failed; else the operation, the file and the error.
  std::string failure() const;

  platform::SysError open(const std::string& path, const platform::OpenOptions& o,
                          std::unique_ptr<platform::File>* out) override;
  void Note(const char* op, const std::string& path, platform::SysError e);
  bool broken() const { return broken_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> broken_{false};
  std::string folder_;
  platform::Env* previous_;
  mutable std::mutex mutex_;
  std::string failure_;
};

}  // namespace veld::conversion
