// The real Env on Windows: files with the system's own share modes and byte-range locks, the
// system clock and the process facts. Stateless; one instance serves the whole process.
#pragma once

#include "platform/env.h"

namespace veld::platform {

class Win32Env final : public Env {
 public:
  // Files (win32_env.cpp).
  SysError open(const std::string& path, const OpenOptions& options, std::unique_ptr<File>* out) override;
  SysError remove(const std::string& path) override;
  SysError rename(const std::string& from, const std::string& to) override;
  SysError copy(const std::string& from, const std::string& to, bool overwrite) override;
  bool exists(const std::string& path) override;
  SysError isReadOnly(const std::string& path, bool* readOnly) override;
  SysError setReadOnly(const std::string& path, bool readOnly) override;
  SysError freeDiskSpace(const std::string& path, uint64_t* bytes) override;
  SysError createDirectory(const std::string& path) override;

  // Clock and process facts (win32_process.cpp).
  uint32_t tickCount() override;
  LocalTime localTime() override;
  void sleepMs(uint32_t ms) override;
  uint64_t physicalMemoryAvailable() override;
  std::string currentDirectory() override;
  std::string getenv(const std::string& name) override;
};

}  // namespace veld::platform
