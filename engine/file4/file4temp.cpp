// Temporary files: names "TEMPnnnn" generated from the clock, up to 100 attempts, a data-file name
// that must not meet an index or memo file of the same base name, files that live in memory until
// they must reach the disk, and removal on close.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"
#include "engine/file4/file4open.h"

using veld::platform::Env;

namespace {

constexpr int kAttempts = 100;
constexpr size_t kMaxPath = 255;

bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

std::string tempDirectory(int useTempDir) {
  if (!useTempDir) return std::string();
  Env* env = Env::current();
  std::string dir = env->getenv("TEMP");
  if (dir.empty()) dir = env->getenv("TMP");
  // A drive prefix ("C:") means nothing here; the rest of the path is used as it stands.
  if (dir.size() >= 2 && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':') dir.erase(0, 2);
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir;
}

bool cacheEnabled(CODE4* c4) { return c4->fileLayer && c4->memoryPercent > 0; }

// Settings changed while names are tried: a refused create is an ordinary failed attempt.
struct TempSettings {
  explicit TempSettings(CODE4* c4) : c4(c4), errCreate(c4->errCreate), accessMode(c4->accessMode) {
    c4->errCreate = 0;
    c4->accessMode = OPEN4_DENY_RW;
  }
  ~TempSettings() {
    c4->errCreate = errCreate;
    c4->accessMode = accessMode;
  }
  CODE4* c4;
  int errCreate;
  unsigned char accessMode;
};

}  // namespace

int file4tempOnDisk(FILE4* f, CODE4* c4, int removeOnClose, int useTempDir, const char* extension, bool buffer) {
  const std::string dir = tempDirectory(useTempDir);
  const std::string ext = extension ? std::string(".") + extension : std::string(".TMP");
  const bool dataFile = extension && equalsNoCase(extension, "dbf");
  veld::platform::LocalTime now = Env::current()->localTime();
  const unsigned seed = static_cast<uint16_t>(now.second * 1000 + now.millisecond) % 10000u;
  int rc = 0;
  bool created = false;
  {
    TempSettings quiet(c4);
    for (int attempt = 1; attempt <= kAttempts && !created; ++attempt) {
      const unsigned number = seed + static_cast<unsigned>(attempt);
      if (number >= 10000) continue;  // "****" would name no file
      char base[16];
      std::snprintf(base, sizeof base, "TEMP%04u", number);
      const std::string stem = dir + base;
      const std::string path = stem + ext;
      if (path.size() > kMaxPath) break;
      rc = file4create(f, c4, path.c_str(), 1);
      if (rc < 0) break;
      if (rc != 0) continue;
      if (dataFile && (Env::current()->exists(stem + ".cdx") || Env::current()->exists(stem + ".fpt") ||
                       Env::current()->exists(stem + ".CDX") || Env::current()->exists(stem + ".FPT"))) {
        // Left behind, it would meet the index or memo file; closed and removed before trying on.
        f->isTemp = 1;
        file4close(f);
        continue;
      }
      created = true;
    }
    if (c4->errorCode == R4_NO_CREATE) c4->errorCode = 0;
  }
  if (rc < 0) return rc;
  if (!created) return error4describe(c4, E4_CREATE, L4_FILE4TEMPLOW, dir.c_str(), nullptr, nullptr);
  f->isTemp = removeOnClose ? 1 : 0;
  if (buffer && cacheEnabled(c4)) file4cacheStart(f, 3);
  return 0;
}

int file4tempLow(FILE4* f, CODE4* c4, int removeOnClose, int useTempDir, const char* extension) {
  if (!f || !c4) return error4(c4, E4_PARM_NULL, L4_FILE4TEMPLOW);
  file4adjustBudget(c4);
  if (c4->errorCode < 0) return -1;
  if (extension && std::strlen(extension) > 16) return error4(c4, E4_PARM, L4_FILE4TEMPLOW);
  if (removeOnClose && cacheEnabled(c4)) {
    // Lives in the memory buffers until a block has to be written.
    file4reset(f, c4);
    if (!file4buffersNew(f)) return error4(c4, E4_MEMORY, L4_FILE4TEMPLOW);
    f->isTemp = 1;
    f->onDisk = 0;
    f->accessMode = OPEN4_DENY_RW;
    f->cachedLength = 0;
    f->buffers->tempUseDir = useTempDir;
    if (extension) std::strcpy(f->buffers->tempExtension, extension);
    f->buffers->tempHasExtension = extension != nullptr;
    f->writeOptimize = 1;
    file4cacheStart(f, 3);
    return 0;
  }
  return file4tempOnDisk(f, c4, removeOnClose, useTempDir, extension, true);
}

int file4temp(FILE4* f, CODE4* c4, int removeOnClose, int useTempDir, const char* extension) {
  return file4tempLow(f, c4, removeOnClose, useTempDir, extension);
}

int file4materialize(FILE4* f) {
  if (f->onDisk) return 0;
  CODE4* c4 = f->c4;
  FILE4 disk;
  FILE4BUFFERS* b = f->buffers;
  const int rc = file4tempOnDisk(&disk, c4, 1, b->tempUseDir, b->tempHasExtension ? b->tempExtension : nullptr, false);
  if (rc < 0) return rc;
  // The new system file and its name move into f, which keeps its buffers and cached length.
  f->handle = std::move(disk.handle);
  f->nameCopy = disk.nameCopy;
  f->name = disk.name;
  f->ownsName = disk.ownsName;
  f->onDisk = 1;
  file4buffersFree(&disk);
  return 0;
}
