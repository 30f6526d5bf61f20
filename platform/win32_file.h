// One open file of the Win32 Env: positioned reads and writes on its own handle (the system keeps
// share modes and byte-range locks per handle), and the handle's own list of locked ranges, which
// gives the exact-unlock rule.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"

namespace veld::platform {

class Win32File final : public File {
 public:
  // Takes ownership of handle (a HANDLE); access is what the handle may do.
  Win32File(void* handle, std::string path, Access access);
  ~Win32File() override;

  SysError read(uint64_t pos, void* buf, size_t n, size_t* got) override;
  SysError write(uint64_t pos, const void* buf, size_t n) override;
  SysError length(uint64_t* len) override;
  SysError setLength(uint64_t len) override;
  SysError flush() override;
  SysError lock(uint64_t pos, uint64_t len) override;
  SysError unlock(uint64_t pos, uint64_t len) override;
  const std::string& path() const override { return path_; }

 private:
  void* const handle_;
  const std::string path_;
  const Access access_;
  std::mutex locksMutex_;
  std::vector<std::pair<uint64_t, uint64_t>> locks_;  // (pos, len) held by this handle
};

}  // namespace veld::platform
