// Test support: a registry file in a private temporary folder (removed at the end of the test)
// that VELD_REGISTRY names while the object lives, and whole-file helpers.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/com/registry.h"
#include "tests/platform/temp_dir.h"

namespace veld::com::test {

using veld::platform::test::TempDir;

class TempRegistry {
 public:
  TempRegistry() : file_(dir_.file("registry.txt")) {
    const char* old = std::getenv("VELD_REGISTRY");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    ::setenv("VELD_REGISTRY", file_.c_str(), 1);
  }
  ~TempRegistry() {
    if (hadOld_) {
      ::setenv("VELD_REGISTRY", old_.c_str(), 1);
    } else {
      ::unsetenv("VELD_REGISTRY");
    }
  }
  const std::string& file() const { return file_; }
  const TempDir& dir() const { return dir_; }
  Registry open() const { return Registry(file_); }

 private:
  TempDir dir_;
  std::string file_;
  std::string old_;
  bool hadOld_ = false;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace veld::com::test
