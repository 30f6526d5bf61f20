// The front Env shared by the watches, and the file wrapper that reports its failures.
#include "conversion/driver/write_watch.h"

#include <algorithm>
#include <vector>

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

// Forwards every call and wraps the files opened in a watched folder.
class WatchFront final : public platform::EnvWrapper {
 public:
  explicit WatchFront(platform::Env* target) : EnvWrapper(target) {}

  SysError open(const std::string& path, const platform::OpenOptions& o, std::unique_ptr<File>* out) override {
    const SysError e = target()->open(path, o, out);
    if (e != SysError::ok) return e;
    const std::string native = platform::nativePath(path);
    std::lock_guard<std::mutex> g(mutex_);
    for (WriteWatch* watch : watches_) {
      if (native.compare(0, watch->folder().size(), watch->folder()) == 0) {
        *out = std::make_unique<WatchedFile>(watch, std::move(*out));
        break;
      }
    }
    return e;
  }
  void Add(WriteWatch* watch) {
    std::lock_guard<std::mutex> g(mutex_);
    watches_.push_back(watch);
  }
  // True when it was the last one.
  bool Remove(WriteWatch* watch) {
    std::lock_guard<std::mutex> g(mutex_);
    watches_.erase(std::remove(watches_.begin(), watches_.end(), watch), watches_.end());
    return watches_.empty();
  }

 private:
  std::mutex mutex_;
  std::vector<WriteWatch*> watches_;
};

// The installed front (null while no watch lives) and the Env it was put in front of. A front is
// never deleted: a thread may still be calling the one it read as current just before it was taken
// out. One is kept per Env put behind it (in practice the POSIX one, or a test's).
std::mutex frontMutex;
WatchFront* front = nullptr;
platform::Env* frontPrevious = nullptr;
std::vector<WatchFront*> fronts;

// At the end of the process (or the unload of the module) no conversion runs any more: the fronts
// go then. Destroyed before `fronts`, which is defined before it.
struct FrontsRelease {
  ~FrontsRelease() {
    for (WatchFront* f : fronts) delete f;
    fronts.clear();
  }
} frontsRelease;

}  // namespace

WriteWatch::WriteWatch(const std::string& folder) : folder_(platform::nativePath(folder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  std::lock_guard<std::mutex> g(frontMutex);
  if (front == nullptr) {
    platform::Env* current = platform::Env::current();
    for (WatchFront* f : fronts)
      if (f->target() == current) front = f;
    if (front == nullptr) fronts.push_back(front = new WatchFront(current));
    frontPrevious = platform::Env::install(front);
  }
  front->Add(this);
}

WriteWatch::~WriteWatch() {
  std::lock_guard<std::mutex> g(frontMutex);
  if (!front->Remove(this)) return;
  platform::Env::install(frontPrevious);
  front = nullptr;
}

std::string WriteWatch::failure() const {
  std::lock_guard<std::mutex> g(mutex_);
  return failure_;
}

void WriteWatch::Note(const char* op, const std::string& path, SysError e) {
  std::lock_guard<std::mutex> g(mutex_);
  if (failure_.empty())
    failure_ = std::string(op) + " of " + path + " failed: " + platform::sysErrorText(e);
  broken_.store(true, std::memory_order_release);
}

}  // namespace veld::conversion
