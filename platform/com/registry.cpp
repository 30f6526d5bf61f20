// The registry file on disk: locating it, the lock file, loading with format checks, and the
// atomic replacement (temporary file, fsync, rename, folder fsync).
#include "platform/com/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/com/registry_text.h"

namespace veld::com {

namespace {

constexpr off_t kMaxFileSize = 64 << 20;

std::string errnoText() { return std::strerror(errno); }

// Examples: "a/b/c" gives "a/b", "/x" gives "/", and "c" gives ".".
std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p; true when the folder exists afterwards.
bool makeFolders(const std::string& dir) {
  struct stat st;
  // An existing path counts only when it is a folder; a plain file there fails without any mkdir
  // attempt.
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = parentOf(dir);
  // Recursion stops at "/" and ".", whose parents are themselves.
  if (parent != dir && !makeFolders(parent)) return false;
  // EEXIST counts as success, because another process may create the same folder at the same
  // moment.
  return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried; a zero-byte write counts as failure so the loop cannot spin
    // forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Holds the exclusive lock on "<file>.lock" for its lifetime.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    // O_CREAT lets the first writer create the lock file; it holds no data and only its flock
    // matters.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    // flock blocks until any other holder closes its descriptor. EINTR is retried; any other error
    // leaves held() false.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

std::string Registry::defaultPath() {
  const char* env = std::getenv("VELD_REGISTRY");
  // VELD_REGISTRY is used exactly as given. XDG_CONFIG_HOME counts only when it is absolute, and
  // HOME only when it is non-empty.
  if (env != nullptr && *env != '\0') return env;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/veld/registry.txt";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/.config/veld/registry.txt";
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  // Without HOME, the home folder comes from the password database. A lookup that fails, including
  // one that needs more than the 4096-byte buffer, falls through to the empty path.
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr &&
      found->pw_dir[0] != '\0') {
    return std::string(found->pw_dir) + "/.config/veld/registry.txt";
  }
  // An empty path makes load and update fail with the "set VELD_REGISTRY or HOME" message.
  return "";
}

HRESULT Registry::fail(HRESULT hr, const std::string& what) {
  lastError_ = (path_.empty() ? std::string("registry") : path_) + ": " + what;
  return hr;
}

HRESULT Registry::load(RegistryTree* tree, std::string* text, bool* exists) {
  *exists = false;
  text->clear();
  if (path_.empty()) return fail(REGDB_E_READREGDB, "no registry file (set VELD_REGISTRY or HOME)");
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file is not an error: S_OK with *exists false, empty text and the tree left
  // untouched.
  if (fd < 0) return errno == ENOENT ? S_OK : fail(REGDB_E_READREGDB, "cannot open: " + errnoText());
  struct stat st;
  // Directories, devices and oversized files are refused before any byte is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
    ::close(fd);
    return fail(REGDB_E_READREGDB, "not a regular file of a registry's size");
  }
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before close can overwrite it.
      std::string why = errnoText();
      ::close(fd);
      return fail(REGDB_E_READREGDB, "cannot read: " + why);
    }
    if (n == 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  *exists = true;
  std::string error;
  // The parser's "line N: ..." text becomes lastError_ behind the path prefix.
  if (!parseRegistry(*text, tree, &error)) return fail(REGDB_E_READREGDB, error);
  return S_OK;
}

HRESULT Registry::store(const std::string& text) {
  // The temporary file lives in the target's folder, so the rename stays on one file system and
  // replaces the file in one step.
  std::string temp = path_ + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(REGDB_E_WRITEREGDB, "cannot create a temporary file: " + errnoText());
  // mkostemp creates the file with mode 0600, so fchmod widens it. fsync puts the content on disk
  // before the rename makes the name point at it.
  bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
  // Captured straight after the chain, before close can change errno; it is only used when
  // something failed.
  std::string why = errnoText();
  // A failing close also fails the store, since buffered data may not have reached the file.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path_.c_str()) != 0) {
    ok = false;
    why = errnoText();
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(REGDB_E_WRITEREGDB, "cannot write: " + why);
  }
  // Make the rename itself durable.
  int dir = ::open(parentOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or synced is ignored; the store still reports success.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return S_OK;
}

HRESULT Registry::read(RegistryTree* tree) {
  std::string text;
  bool exists;
  return load(tree, &text, &exists);
}

HRESULT Registry::update(const std::function<HRESULT(RegistryTree&)>& edit) {
  if (path_.empty()) return fail(REGDB_E_WRITEREGDB, "no registry file (set VELD_REGISTRY or HOME)");
  // The folder must exist before the lock, because the lock file lives in it.
  if (!makeFolders(parentOf(path_)))
    return fail(REGDB_E_WRITEREGDB, "cannot create its folder: " + errnoText());
  FileLock lock(path_ + ".lock");
  if (!lock.held()) return fail(REGDB_E_WRITEREGDB, "cannot lock: " + errnoText());
  RegistryTree tree;
  std::string before;
  bool exists;
  // Loading under the lock lets edit see everything any earlier writer stored.
  HRESULT hr = load(&tree, &before, &exists);
  if (FAILED(hr)) return hr;
  hr = edit(tree);
  // The edit's own HRESULT is returned, and lastError_ reads "change refused".
  if (FAILED(hr)) return fail(hr, "change refused");
  std::string after = formatRegistry(tree);
  // Unchanged text skips the write, but a missing file is always written. For example, a deleteKey
  // on a missing file creates a file holding only the format and comment lines.
  if (exists && after == before) return hr;
  HRESULT stored = store(after);
  // A store failure wins; otherwise the edit's result, such as S_FALSE, is passed back.
  return FAILED(stored) ? stored : hr;
}

HRESULT Registry::createKey(std::string_view key) {
  // The lambda captures by reference; that is sound because update calls it before returning.
  return update([&](RegistryTree& t) { return t.createKey(key); });
}

HRESULT Registry::setValue(std::string_view key, std::string_view name, std::string_view value) {
  return update([&](RegistryTree& t) { return t.setValue(key, name, value); });
}

HRESULT Registry::deleteKey(std::string_view key) {
  return update([&](RegistryTree& t) { return t.deleteKey(key); });
}

HRESULT Registry::deleteValue(std::string_view key, std::string_view name) {
  return update([&](RegistryTree& t) { return t.deleteValue(key, name); });
}

HRESULT Registry::getValue(std::string_view key, std::string_view name, std::string* value) {
  RegistryTree tree;
  HRESULT hr = read(&tree);
  // No lock is taken here; the rename in store means a reader sees either the whole old file or
  // the whole new one.
  return FAILED(hr) ? hr : tree.getValue(key, name, value);
}

HRESULT Registry::enumSubkeys(std::string_view key, std::vector<std::string>* names) {
  RegistryTree tree;
  HRESULT hr = read(&tree);
  return FAILED(hr) ? hr : tree.enumSubkeys(key, names);
}

bool Registry::keyExists(std::string_view key) {
  RegistryTree tree;
  // Any read failure is reported as the key being absent.
  return SUCCEEDED(read(&tree)) && tree.keyExists(key);
}

}  // namespace veld::com
