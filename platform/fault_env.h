// A fault-injecting Env for tests: counts the file operations that pass through it and fails the
// N-th one of a kind (or every one from the N-th on) with a chosen error, optionally writing only
// part of the bytes first. Everything else is forwarded to the wrapped Env. Thread-safe: the
// engine's background threads may write through it while a test re-arms it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.h"

namespace veld::platform {

enum class FaultOp : int { write = 0, read, flush, setLength, create, open, count };

struct FaultRule {
  FaultOp op = FaultOp::write;
  uint64_t nth = 0;          // 1-based; 0 disables the rule
  bool sticky = false;       // fail every operation from the nth on
  SysError error = SysError::diskFull;
  size_t shortBytes = 0;     // for writes: bytes really written before failing (0: none)
  std::string pathSuffix;    // only count files whose path ends with this (empty: all)
};

// A range a file was asked to start writing to the disk.
struct WritebackHint {
  std::string path;
  uint64_t pos = 0, len = 0;
};

// Files opened through a FaultEnv must be closed before it is destroyed.
class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env* target = Env::posix()) : EnvWrapper(target) {}

  void arm(const FaultRule& rule);
  void disarm();
  // Operations of a kind counted since the last arm() or reset().
  uint64_t count(FaultOp op) const { return counts_[static_cast<int>(op)].load(); }
  // Number of operations that were failed on purpose.
  uint64_t injected() const { return injected_.load(); }
  void reset();
  // The writeback hints the files were given, in order, since the last arm() or reset().
  std::vector<WritebackHint> writebackHints() const;
  // Used by the wrapped files: records a writeback hint.
  void noteWriteback(const std::string& path, uint64_t pos, uint64_t len);

  // Opens are counted as create (createNew, createAlways) or open (openExisting); the files
  // returned count their reads, writes, flushes and length changes, and record writeback hints.
  SysError open(const std::string& path, const OpenOptions& o, std::unique_ptr<File>* out) override;
  // Copies through this Env's own opens, reads and writes, so that faults reach copies too.
  SysError copy(const std::string& from, const std::string& to, bool overwrite) override;

  // Used by the wrapped files: true when this operation must fail (sets *err and *shortBytes).
  bool shouldFail(FaultOp op, const std::string& path, SysError* err, size_t* shortBytes);

 private:
  std::atomic<uint64_t> counts_[static_cast<int>(FaultOp::count)] = {};
  std::atomic<uint64_t> injected_{0};
  mutable std::mutex ruleMutex_;
  FaultRule rule_;
  std::vector<WritebackHint> hints_;
  bool armed_ = false;
};

}  // namespace veld::platform
