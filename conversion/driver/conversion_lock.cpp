// The conversion lock: open or create the lock file, take its first byte, remove the file after.
#include "conversion/driver/conversion_lock.h"

namespace veld::conversion {

using platform::Env;
using platform::SysError;

ConversionLock::~ConversionLock() {
  if (!file_) return;
  file_->unlock(0, 1);
  file_.reset();
  // Another conversion that opened the file meanwhile keeps it (the removal is refused while it
  // is open); that one then holds or waits for the lock itself.
  Env::current()->remove(path_);
}

bool ConversionLock::Take(const std::string& catalogDir, std::string* error) {
  Env* env = Env::current();
  path_ = catalogDir + kFileName;
  platform::OpenOptions options;
  options.access = platform::Access::readWrite;
  options.share = platform::ShareMode::denyNone;
  options.disposition = platform::Disposition::openExisting;
  std::unique_ptr<platform::File> file;
  created_ = false;
  SysError e = env->open(path_, options, &file);
  if (e == SysError::fileNotFound) {
    options.disposition = platform::Disposition::createNew;
    e = env->open(path_, options, &file);
    created_ = e == SysError::ok;
    if (e == SysError::fileExists) {
      options.disposition = platform::Disposition::openExisting;
      e = env->open(path_, options, &file);
    }
  }
  if (e != SysError::ok) {
    *error = "cannot open the conversion lock " + path_ + ": " + platform::sysErrorText(e);
    return false;
  }
  e = file->lock(0, 1);
  if (e == SysError::ok) {
    file_ = std::move(file);
    return true;
  }
  file.reset();
  if (created_) env->remove(path_);
  *error = e == SysError::lockViolation
               ? "another conversion of " + catalogDir + " is running; this one changed nothing"
               : "cannot take the conversion lock " + path_ + ": " + platform::sysErrorText(e);
  return false;
}

}  // namespace veld::conversion
