// The operating-system seam of the whole system: files with share modes and byte-range locks, the
// clock, and the few process facts the engine asks for. Everything above talks to the OS through an
// Env; the POSIX Env is the real one, EnvWrapper forwards every call so that a test Env (for example
// the fault-injecting one) overrides only what it needs.
//
// Concurrency: an Env and a File may be used from several threads at once; each File call is
// atomic with respect to the others (positioned reads and writes, no shared file pointer).
//
// Paths: a backslash is a directory separator like a slash, so "dir\name.dbf" names a file in dir.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace veld::platform {

// Error numbers as the file layer sees them. The values are the classic system error numbers that
// the engine's open-error mapping is written against; errno is translated in exactly one place
// (posix_error.cpp).
enum class SysError : uint32_t {
  ok = 0,
  fileNotFound = 2,
  pathNotFound = 3,
  tooManyOpenFiles = 4,
  accessDenied = 5,
  invalidHandle = 6,
  notEnoughMemory = 8,
  invalidDrive = 15,
  notSameDevice = 17,
  writeProtect = 19,
  sharingViolation = 32,
  lockViolation = 33,
  handleDiskFull = 39,
  notSupported = 50,
  fileExists = 80,
  invalidParameter = 87,
  diskFull = 112,
  invalidName = 123,
  notLocked = 158,
  alreadyExists = 183,
  directory = 267,
  ioError = 1117,
  other = 0xFFFF,
};

const char* sysErrorText(SysError e);

// How others may use a file while this handle is open: 0 deny none, 1 exclusive, 2 others may only
// read. Emulated between handles and processes; a conflicting open fails with sharingViolation.
// Access none opens for an existence test only: it takes no part in sharing and cannot read or
// write. Read and readWrite handles are checked against every other handle of the file, in this
// process or another, by the classic table: an open fails when it wants to read and another handle
// denies reading, wants to write and another denies writing, or itself denies a kind of access
// another handle already has. Removing, renaming or overwriting a file that a handle has open fails
// with sharingViolation too.
enum class ShareMode : int { denyNone = 0, exclusive = 1, denyWrite = 2 };

enum class Access : int { none = 0, read = 1, readWrite = 2 };

enum class Disposition : int {
  createNew,     // fail with fileExists when the file exists
  createAlways,  // create or truncate
  openExisting,  // fail with fileNotFound when missing
};

struct OpenOptions {
  Disposition disposition = Disposition::openExisting;
  Access access = Access::readWrite;
  ShareMode share = ShareMode::denyNone;
  bool writeThrough = false;
};

// Byte-range locks must end at or below this offset; the range above it is reserved for the
// share-mode bookkeeping.
constexpr uint64_t kReservedLockBase = 0x7FFF'FFFF'0000'0000ull;

// One open file. Positions are 64-bit; reads may return fewer bytes at end of file.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;

  virtual SysError read(uint64_t pos, void* buf, size_t n, size_t* got) = 0;
  // Writes all n bytes or fails; a short write is reported as diskFull (or ioError).
  virtual SysError write(uint64_t pos, const void* buf, size_t n) = 0;
  virtual SysError length(uint64_t* len) = 0;
  virtual SysError setLength(uint64_t len) = 0;
  virtual SysError flush() = 0;
  // Asks the system to start writing the range's changed bytes to the disk and returns without
  // waiting for them: a hint that shortens a later flush, with no result and no guarantee.
  virtual void startWriteback(uint64_t /*pos*/, uint64_t /*len*/) {}
  // Non-blocking exclusive byte-range locks; a range held by another handle (in this process or
  // another) gives lockViolation, and so does a range overlapping one this handle already holds.
  // A zero length succeeds without locking anything. unlock must name a range exactly as it was
  // locked, else notLocked. Locks are advisory: reads and writes are not checked against them.
  virtual SysError lock(uint64_t pos, uint64_t len) = 0;
  virtual SysError unlock(uint64_t pos, uint64_t len) = 0;
  virtual const std::string& path() const = 0;
};

// Local wall-clock time with milliseconds.
struct LocalTime {
  int year = 0, month = 0, day = 0;  // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 0;  // 0 = Sunday
};

class Env {
 public:
  Env() = default;
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  virtual ~Env() = default;

  // The process-wide environment in use (the POSIX one unless a test installed another).
  static Env* current();
  // Installs env as current() and returns the previous one; nullptr restores the POSIX one.
  static Env* install(Env* env);
  static Env* posix();

  // Files.
  virtual SysError open(const std::string& path, const OpenOptions& options, std::unique_ptr<File>* out) = 0;
  virtual SysError remove(const std::string& path) = 0;
  virtual SysError rename(const std::string& from, const std::string& to) = 0;
  virtual SysError copy(const std::string& from, const std::string& to, bool overwrite) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual SysError isReadOnly(const std::string& path, bool* readOnly) = 0;
  virtual SysError setReadOnly(const std::string& path, bool readOnly) = 0;
  virtual SysError freeDiskSpace(const std::string& path, uint64_t* bytes) = 0;
  virtual SysError createDirectory(const std::string& path) = 0;

  // Clock: milliseconds since an arbitrary start, wrapping at 32 bits; local time; the local time
  // as an OLE automation date (days since 30 December 1899, time of day as the fraction).
  virtual uint32_t tickCount() = 0;
  virtual LocalTime localTime() = 0;
  double oleNow();

  // Process facts.
  virtual void sleepMs(uint32_t ms) = 0;
  virtual uint64_t physicalMemoryAvailable() = 0;
  virtual std::string currentDirectory() = 0;
  virtual std::string getenv(const std::string& name) = 0;
};

// Makes env the current Env for a scope and puts the previous one back at its end (tests install
// their fault-injecting or clock-fixing environments this way).
class ScopedEnv {
 public:
  explicit ScopedEnv(Env* env) : previous_(Env::install(env)) {}
  ~ScopedEnv() { Env::install(previous_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* previous_;
};

// Forwards every call to a target Env.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  SysError open(const std::string& path, const OpenOptions& o, std::unique_ptr<File>* out) override {
    return target_->open(path, o, out);
  }
  SysError remove(const std::string& p) override { return target_->remove(p); }
  SysError rename(const std::string& f, const std::string& t) override { return target_->rename(f, t); }
  SysError copy(const std::string& f, const std::string& t, bool o) override { return target_->copy(f, t, o); }
  bool exists(const std::string& p) override { return target_->exists(p); }
  SysError isReadOnly(const std::string& p, bool* r) override { return target_->isReadOnly(p, r); }
  SysError setReadOnly(const std::string& p, bool r) override { return target_->setReadOnly(p, r); }
  SysError freeDiskSpace(const std::string& p, uint64_t* b) override { return target_->freeDiskSpace(p, b); }
  SysError createDirectory(const std::string& p) override { return target_->createDirectory(p); }
  uint32_t tickCount() override { return target_->tickCount(); }
  LocalTime localTime() override { return target_->localTime(); }
  void sleepMs(uint32_t ms) override { target_->sleepMs(ms); }
  uint64_t physicalMemoryAvailable() override { return target_->physicalMemoryAvailable(); }
  std::string currentDirectory() override { return target_->currentDirectory(); }
  std::string getenv(const std::string& n) override { return target_->getenv(n); }

 private:
  Env* target_;
};

// OLE automation date of a local time.
double oleDate(const LocalTime& t);

}  // namespace veld::platform
