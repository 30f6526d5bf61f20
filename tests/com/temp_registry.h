// Test support: a private temporary folder removed at the end of the test, and a registry file in
// it that VELD_REGISTRY names while the object lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/registry.h"

namespace veld::com::test {

class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "veld-com-XXXXXX").string();
    path_ = ::mkdtemp(templ.data()) ? templ : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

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
