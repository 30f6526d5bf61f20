// The fault-injecting Env: counts operations per kind (optionally only on files whose path ends
// with a suffix) and fails the chosen one, or every one from it on; its files consult it before
// each read, write, flush and length change.
#include "platform/fault_env.h"

#include <algorithm>

#include "platform/file_copy.h"

namespace veld::platform {

namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Checks read, write, setLength and flush with the env before forwarding them; length, lock and
// unlock go straight to the inner file; startWriteback also records a hint.
class FaultFile final : public File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> inner) : env_(env), inner_(std::move(inner)) {}

  SysError read(uint64_t pos, void* buf, size_t n, size_t* got) override {
    SysError e;
    size_t ignored;
    if (env_->shouldFail(FaultOp::read, path(), &e, &ignored)) {
      *got = 0;
      return e;
    }
    return inner_->read(pos, buf, n, got);
  }
  SysError write(uint64_t pos, const void* buf, size_t n) override {
    SysError e;
    size_t shortBytes = 0;
    if (env_->shouldFail(FaultOp::write, path(), &e, &shortBytes)) {
      // This simulates a partial write. Example: shortBytes 100 and n 40 write all 40 bytes and
      // still return the error; shortBytes 0 writes nothing.
      if (shortBytes > 0) inner_->write(pos, buf, std::min(shortBytes, n));
      return e;
    }
    return inner_->write(pos, buf, n);
  }
  SysError length(uint64_t* len) override { return inner_->length(len); }
  SysError setLength(uint64_t len) override {
    SysError e;
    size_t ignored;
    if (env_->shouldFail(FaultOp::setLength, path(), &e, &ignored)) return e;
    return inner_->setLength(len);
  }
  SysError flush() override {
    SysError e;
    size_t ignored;
    if (env_->shouldFail(FaultOp::flush, path(), &e, &ignored)) return e;
    return inner_->flush();
  }
  void startWriteback(uint64_t pos, uint64_t len) override {
    env_->noteWriteback(path(), pos, len);
    inner_->startWriteback(pos, len);
  }
  SysError lock(uint64_t pos, uint64_t len) override { return inner_->lock(pos, len); }
  SysError unlock(uint64_t pos, uint64_t len) override { return inner_->unlock(pos, len); }
  const std::string& path() const override { return inner_->path(); }

 private:
  FaultEnv* env_;
  std::unique_ptr<File> inner_;
};

}  // namespace

// Zeroes the counts, the injected total and the hints, so nth counts from arming.
void FaultEnv::arm(const FaultRule& rule) {
  std::lock_guard<std::mutex> g(ruleMutex_);
  rule_ = rule;
  armed_ = true;
  for (auto& c : counts_) c.store(0);
  injected_.store(0);
  hints_.clear();
}

void FaultEnv::disarm() {
  std::lock_guard<std::mutex> g(ruleMutex_);
  // The counts are kept, and shouldFail goes on counting every operation while disarmed.
  armed_ = false;
}

void FaultEnv::reset() {
  std::lock_guard<std::mutex> g(ruleMutex_);
  // Keeps the rule and the armed state.
  for (auto& c : counts_) c.store(0);
  injected_.store(0);
  hints_.clear();
}

std::vector<WritebackHint> FaultEnv::writebackHints() const {
  std::lock_guard<std::mutex> g(ruleMutex_);
  return hints_;
}

void FaultEnv::noteWriteback(const std::string& path, uint64_t pos, uint64_t len) {
  std::lock_guard<std::mutex> g(ruleMutex_);
  hints_.push_back(WritebackHint{path, pos, len});
}

bool FaultEnv::shouldFail(FaultOp op, const std::string& path, SysError* err, size_t* shortBytes) {
  *shortBytes = 0;
  std::lock_guard<std::mutex> g(ruleMutex_);
  // While armed, operations on non-matching paths are not counted at all; while disarmed, the
  // suffix is ignored.
  if (armed_ && !rule_.pathSuffix.empty() && !endsWith(path, rule_.pathSuffix)) return false;
  // Counts are kept per operation kind and are 1-based, and they are incremented before the rule
  // is checked.
  uint64_t n = counts_[static_cast<int>(op)].fetch_add(1) + 1;
  // An nth of 0 never fires.
  if (!armed_ || rule_.op != op || rule_.nth == 0) return false;
  // Example: nth 3 fails only the third operation, or with sticky the third and every later one.
  if (n != rule_.nth && !(rule_.sticky && n > rule_.nth)) return false;
  injected_.fetch_add(1);
  *err = rule_.error;
  // shortBytes applies to writes only; other kinds leave it at 0.
  if (op == FaultOp::write) *shortBytes = rule_.shortBytes;
  return true;
}

SysError FaultEnv::open(const std::string& path, const OpenOptions& o, std::unique_ptr<File>* out) {
  out->reset();
  // openExisting counts as an open and both create dispositions count as a create; an injected
  // failure returns before the target is touched.
  FaultOp op = o.disposition == Disposition::openExisting ? FaultOp::open : FaultOp::create;
  SysError e;
  size_t ignored;
  if (shouldFail(op, path, &e, &ignored)) return e;
  std::unique_ptr<File> inner;
  e = target()->open(path, o, &inner);
  if (e != SysError::ok) return e;
  // The wrap routes the file's later operations through this env's checks.
  out->reset(new FaultFile(this, std::move(inner)));
  return SysError::ok;
}

SysError FaultEnv::copy(const std::string& from, const std::string& to, bool overwrite) {
  // copyThroughEnv is given this FaultEnv itself, not the wrapped target.
  return copyThroughEnv(*this, from, to, overwrite);
}

}  // namespace veld::platform
