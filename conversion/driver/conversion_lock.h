// One conversion per catalog directory at a time, across processes and across objects of one
// process: a conversion holds a byte lock on "ImageCatalog.converting.lock" in the directory while
// it runs and removes the file when done. A second conversion that finds the lock held touches
// nothing and fails at once.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"

namespace veld::conversion {

class ConversionLock {
 public:
  static constexpr const char* kFileName = "ImageCatalog.converting.lock";

  ConversionLock() = default;
  ~ConversionLock();
  ConversionLock(const ConversionLock&) = delete;
  ConversionLock& operator=(const ConversionLock&) = delete;

  // Takes the lock of catalogDir (ending in a separator). False, with *error saying why, when
  // another conversion holds it or the lock file cannot be made; nothing is left behind then.
  bool Take(const std::string& catalogDir, std::string* error);

 private:
  std::string path_;
  std::unique_ptr<platform::File> file_;
  bool created_ = false;  // this lock made the file (removed on failure as well as at the end)
};

}  // namespace veld::conversion
