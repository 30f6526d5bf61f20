// Fuzz target for data and memo files. Input: a 4-byte little-endian length n, then n bytes of
// .dbf, then the .fpt (absent when nothing is left). Both style settings are tried; each table is
// walked record by record reading every field and memo, checked, appended to and packed. Errors are
// expected; crashes, hangs, leaks and reads outside the files are not.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"

namespace {

const std::string& scratchDir() {
  // A memory file system when there is one: every input is written, flushed and removed.
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/veld-dbf-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : base;
  }();
  return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void readAll(DATA4* d) {
  long walked = 0;
  for (int rc = d4top(d); rc == 0 && walked < 100000; rc = d4skip(d, 1), ++walked) {
    for (int j = 1; j <= d4numFields(d); ++j) {
      FIELD4* f = d4fieldJ(d, j);
      f4str(f);
      f4null(f);
      if (f->memo) {
        f4memoLen(f);
        f4memoPtr(f);
      } else if (f->type != 'L' && f->type != 'T' && f->type != '0') {
        f4long(f);
        f4double(f);
      }
      if (f->type == 'T') f4dateTime(f);
      if (f->type == 'Y') f4currency(f, 2);
      error4set(d->c4, 0);
    }
  }
  error4set(d->c4, 0);
}

void exercise(short compatibility, int accessMode, const std::string& dbf) {
  CODE4 c4{};
  c4.noThreads = 1;
  if (code4init(&c4) != 0) return;
  c4.errOff = 1;
  c4.log = 0;
  c4.compatibility = compatibility;
  c4.accessMode = static_cast<unsigned char>(accessMode);
  c4.lockAttempts = 1;
  DATA4* d = d4open(&c4, dbf.c_str());
  if (d) {
    readAll(d);
    d4verify(d, nullptr, nullptr);
    error4set(&c4, 0);
    // Writes through the damaged structures: an append carrying record 1's memos, a rewrite and a pack.
    if (d4go(d, 1) == 0) {
      d4appendStart(d, 1);
      d4append(d);
      error4set(&c4, 0);
      if (d4go(d, 1) == 0) {
        for (int j = 1; j <= d4numFields(d); ++j) {
          FIELD4* f = d4fieldJ(d, j);
          if (f->memo) f4memoAssignN(f, "fuzz", 4);
        }
        d4write(d, -1);
      }
    }
    error4set(&c4, 0);
    d4pack(d);
    error4set(&c4, 0);
    readAll(d);
    d4close(d);
  }
  code4initUndo(&c4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  size_t dbfLen = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<size_t>(data[3]) << 24);
  data += 4;
  size -= 4;
  if (dbfLen > size) dbfLen = size;
  const std::string dbf = scratchDir() + "/f.dbf";
  const std::string fpt = scratchDir() + "/f.fpt";
  for (short compatibility : {short(30), short(25)}) {
    for (int accessMode : {0, 1}) {
      writeFile(dbf, data, dbfLen);
      if (size > dbfLen)
        writeFile(fpt, data + dbfLen, size - dbfLen);
      else
        unlink(fpt.c_str());
      exercise(compatibility, accessMode, dbf);
    }
  }
  return 0;
}
