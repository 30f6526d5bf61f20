// Watches the files of one folder while it is being written: installed as the current Env for the
// duration of a conversion, it forwards every call and remembers the first failed read, write,
// flush or length change of a file inside the folder. A failure the writer could not report (a
// write-behind write lost at close) thus still keeps an incomplete catalog from being committed.
//
// Process-wide while installed: conversions that overlap in time must not each install one.
#pragma once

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

 private:
  std::string folder_;
  platform::Env* previous_;
  mutable std::mutex mutex_;
  std::string failure_;
};

}  // namespace veld::conversion
