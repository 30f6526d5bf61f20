// The watching Env and the file wrapper that reports its failures.
#include "conversion/driver/write_watch.h"

#include "platform/posix_path.h"

namespace veld::conversion {

namespace {

using platform::File;
using platform::SysError;

// What the folder's files answer once one of them failed.
constexpr SysError kRefused = SysError::ioError;

class WatchedFile final : public File {
 public:
  WatchedFile(WriteWatch* watch, std::unique_ptr<File> inner) : watch_(watch), inner_(std::move(inner)) {}

  SysError read(uint64_t pos, void* buf, size_t n, size_t* got) override {
    return Check("read", inner_->read(pos, buf, n, got));
  }
  SysError write(uint64_t pos, const void* buf, size_t n) override {
    return watch_->broken() ? kRefused : Check("write", inner_->write(pos, buf, n));
  }
  SysError length(uint64_t* len) override { return inner_->length(len); }
  SysError setLength(uint64_t len) override {
    return watch_->broken() ? kRefused : Check("length change", inner_->setLength(len));
  }
  SysError flush() override { return watch_->broken() ? kRefused : Check("flush", inner_->flush()); }
  SysError lock(uint64_t pos, uint64_t len) override { return watch_->broken() ? kRefused : inner_->lock(pos, len); }
  SysError unlock(uint64_t pos, uint64_t len) override { return inner_->unlock(pos, len); }
  const std::string& path() const override { return inner_->path(); }

 private:
  SysError Check(const char* op, SysError e) {
    if (e != SysError::ok) watch_->Note(op, path(), e);
    return e;
  }

  WriteWatch* watch_;
  std::unique_ptr<File> inner_;
};

}  // namespace

WriteWatch::WriteWatch(const std::string& folder)
    : EnvWrapper(platform::Env::current()), folder_(platform::nativePath(folder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  previous_ = platform::Env::install(this);
}

WriteWatch::~WriteWatch() { platform::Env::install(previous_); }

std::string WriteWatch::failure() const {
  std::lock_guard<std::mutex> g(mutex_);
  return failure_;
}

SysError WriteWatch::open(const std::string& path, const platform::OpenOptions& o, std::unique_ptr<File>* out) {
  const SysError e = target()->open(path, o, out);
  if (e == SysError::ok && platform::nativePath(path).compare(0, folder_.size(), folder_) == 0)
    *out = std::make_unique<WatchedFile>(this, std::move(*out));
  return e;
}

void WriteWatch::Note(const char* op, const std::string& path, SysError e) {
  std::lock_guard<std::mutex> g(mutex_);
  if (failure_.empty())
    failure_ = std::string(op) + " of " + path + " failed: " + platform::sysErrorText(e);
  broken_.store(true, std::memory_order_release);
}

}  // namespace veld::conversion
