// The checks of veld-selfcheck: files written and read back through each path of the file layer,
// and the error table.
#include "tools/selfcheck/selfcheck.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

// 3 × 2^20 = 3145728 bytes, an exact multiple of the 4096-byte writes in writeReadBack, so that
// loop leaves no short tail.
constexpr unsigned kSize = 3u << 20;

std::vector<char> pattern(unsigned n, unsigned salt) {
  std::vector<char> v(n);
  // Unsigned arithmetic wraps, so i * 2654435761 spreads the indexes over 32 bits and >> 13 keeps
  // middle bits. The bytes change along the file, and each salt gives different content, so
  // reading back the wrong file or offset shows up as a mismatch.
  for (unsigned i = 0; i < n; ++i) v[i] = static_cast<char>((i * 2654435761u + salt) >> 13);
  return v;
}

std::string failed(CODE4* c4, const char* what) {
  // The code is read from the context right after the failing call. Because main sets errOff, this
  // string is how the engine's cause reaches the printed line.
  return std::string(what) + " (engine code " + std::to_string(c4->errorCode) + ")";
}

// Reopens name and compares its whole content with expected.
std::string compareOnDisk(CODE4* c4, const std::string& name, const std::vector<char>& expected) {
  FILE4 f;
  if (file4open(&f, c4, name.c_str(), 1) != 0) return failed(c4, "reopen");
  // The buffer is one byte larger than expected, so a file longer than expected returns more than
  // expected.size() bytes and fails the size test.
  std::vector<char> back(expected.size() + 1);
  const unsigned got = file4read(&f, 0, back.data(), static_cast<unsigned>(back.size()));
  file4close(&f);
  if (got != expected.size() || std::memcmp(back.data(), expected.data(), got) != 0) return "content differs after reopen";
  return "";
}

std::string writeReadBack(CODE4* c4, const std::string& name, int accessMode, int optimize) {
  // The salt is 2 × accessMode + optimize, so each mode and optimize pair writes its own content.
  const std::vector<char> data = pattern(kSize, static_cast<unsigned>(accessMode * 2 + optimize));
  c4->accessMode = static_cast<unsigned char>(accessMode);
  c4->safety = 0;
  FILE4 f;
  if (file4create(&f, c4, name.c_str(), 1) != 0) return failed(c4, "create");
  if (file4optimize(&f, optimize, 0, 0, 0) != 0) return failed(c4, "optimize");
  for (unsigned at = 0; at < kSize; at += 4096)
    if (file4write(&f, at, data.data() + at, 4096) != 0) return failed(c4, "write");
  std::vector<char> back(kSize);
  // The read back happens before flush, so it goes through whatever buffering the optimize setting
  // turned on, not only through the disk.
  if (file4readAll(&f, 0, back.data(), kSize) != 0 || back != data) return failed(c4, "read back");
  if (file4flush(&f) != 0 || file4close(&f) != 0) return failed(c4, "flush and close");
  // Later checks leave accessMode alone, so it is reset here to let the reopen and those checks
  // run without the deny mode used for the write.
  c4->accessMode = OPEN4_DENY_NONE;
  return compareOnDisk(c4, name, data);
}

std::string plainFile(CODE4* c4, const std::string& dir) {
  return writeReadBack(c4, dir + "/selfcheck-plain.dat", OPEN4_DENY_NONE, 0);
}

std::string bufferedFile(CODE4* c4, const std::string& dir) {
  return writeReadBack(c4, dir + "/selfcheck-buffered.dat", OPEN4_DENY_RW, 1);
}

std::string sequentialFile(CODE4* c4, const std::string& dir) {
  const std::string name = dir + "/selfcheck-sequential.dat";
  const std::vector<char> data = pattern(kSize, 7);
  c4->safety = 0;
  FILE4 f;
  if (file4create(&f, c4, name.c_str(), 1) != 0) return failed(c4, "create");
  std::vector<char> buffer(64 * 1024);
  FILE4SEQ_WRITE w;
  // Writer and reader share the one 64 KiB buffer. The writer is flushed before the reader is
  // initialised on it.
  file4seqWriteInit(&w, &f, 0, buffer.data(), static_cast<unsigned>(buffer.size()));
  for (unsigned at = 0; at < kSize; at += 1000)
    if (file4seqWrite(&w, data.data() + at, std::min(1000u, kSize - at)) != 0) return failed(c4, "sequential write");
  if (file4seqWriteFlush(&w) != 0) return failed(c4, "sequential flush");
  FILE4SEQ_READ r;
  file4seqReadInit(&r, &f, 0, buffer.data(), static_cast<unsigned>(buffer.size()));
  std::vector<char> back(kSize);
  const int rc = file4seqReadAll(&r, back.data(), kSize);
  file4seqReadInitDo(&r);
  if (rc != 0 || back != data) return failed(c4, "sequential read back");
  if (file4close(&f) != 0) return failed(c4, "close");
  return compareOnDisk(c4, name, data);
}

std::string temporaryFile(CODE4* c4, const std::string& dir) {
  const std::vector<char> data = pattern(kSize, 11);
  FILE4 f;
  if (file4temp(&f, c4, 1, 1, "tmp") != 0) return failed(c4, "temporary create");
  if (file4write(&f, 0, data.data(), kSize) != 0) return failed(c4, "temporary write");
  std::vector<char> back(kSize);
  if (file4readAll(&f, 0, back.data(), kSize) != 0 || back != data) return failed(c4, "temporary read back");
  // The name is copied while f is still open, so the probe after file4close does not depend on f's
  // fields.
  const std::string name = f.name ? f.name : "";
  if (file4close(&f) != 0) return failed(c4, "temporary close");
  FILE4 probe;
  // The probe runs with errOpen cleared. Afterwards errOpen is restored and error4set wipes
  // whatever the probe left, so the next check starts from code 0.
  c4->errOpen = 0;
  const int rc = name.empty() ? R4_NO_OPEN : file4open(&probe, c4, name.c_str(), 0);
  c4->errOpen = 1;
  error4set(c4, 0);
  // A successful open means the temporary file is still on disk after its close, which is the
  // failure here. An empty name counts as gone.
  if (rc == 0) {
    file4close(&probe);
    return "temporary file left behind";
  }
  return "";
}

std::string errorTable(CODE4* c4, const std::string&) {
  // The row count and three fixed texts pin the table's contents. Code -65 is expected to map to
  // the text for an unknown code.
  if (error4tableSize() != 105) return "error table has " + std::to_string(error4tableSize()) + " rows";
  if (std::strcmp(error4text(c4, -250), "Attempt to perform a d4seekDouble() on non-numeric tag") != 0 ||
      std::strcmp(error4text(c4, -65), "Invalid or Unknown Error Code") != 0 ||
      std::strcmp(error4text(c4, E4_SEEK), "Seeking to File Position") != 0)
    return "error texts differ";
  return "";
}

const SelfCheck kChecks[] = {
    {"plain file", plainFile},
    {"buffered file", bufferedFile},
    {"sequential reader and writer", sequentialFile},
    {"temporary file", temporaryFile},
    {"error table", errorTable},
};

}  // namespace

const SelfCheck* selfChecks(int* count) {
  *count = static_cast<int>(sizeof kChecks / sizeof kChecks[0]);
  // The count is taken from the array size, so a row added to kChecks is picked up by main without
  // other changes.
  return kChecks;
}
