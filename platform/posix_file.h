// One open file of the POSIX Env: positioned reads and writes on its own descriptor (share marks
// and byte-range locks belong to the descriptor, so no two handles ever share one), and the
// handle's own list of locked ranges, which gives the classic overlap and exact-unlock rules.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"

namespace veld::platform {

class PosixFile final : public File {
 public:
  // Takes ownership of fd. access is what the handle may do; the descriptor of a read handle is
  // writable when the system allows it, only so that it can hold exclusive byte-range locks.
  PosixFile(int fd, std::string path, Access access);
  ~PosixFile() override;

  SysError read(uint64_t pos, void* buf, size_t n, size_t* got) override;
  SysError write(uint64_t pos, const void* buf, size_t n) override;
  SysError length(uint64_t* len) override;
  SysError setLength(uint64_t len) override;
  SysError flush() override;
  void startWriteback(uint64_t pos, uint64_t len) override;
  SysError lock(uint64_t pos, uint64_t len) override;
  SysError unlock(uint64_t pos, uint64_t len) override;
  const std::string& path() const override { return path_; }

 private:
  SysError rangeLock(short type, uint64_t pos, uint64_t len);

  const int fd_;
  const std::string path_;
  const Access access_;
  std::mutex locksMutex_;
  std::vector<std::pair<uint64_t, uint64_t>> locks_;  // (pos, len) held by this handle
};

}  // namespace veld::platform
