// Small shared services of the data-file modules: allocation that reports -920, the header date,
// full file names, and the byte ranges of record, append and whole-file locks.
#include <cstdlib>
#include <cstring>

#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "platform/env.h"

void* d4alloc(CODE4* c4, size_t size, long location) {
  void* p = std::calloc(1, size ? size : 1);
  if (!p) error4(c4, E4_MEMORY, location);
  return p;
}

void dfile4stampDate(unsigned char* header) {
  const veld::platform::LocalTime t = veld::platform::Env::current()->localTime();
  header[1] = static_cast<unsigned char>(t.year % 100);
  header[2] = static_cast<unsigned char>(t.month);
  header[3] = static_cast<unsigned char>(t.day);
}

int d4fullName(CODE4* c4, char* out, int outSize, const char* name, const char* ext, long location) {
  if (u4nameCurrent(out, outSize, name) != 0 || u4nameExt(out, outSize, ext, 0) != 0)
    return error4describe(c4, E4_PARM, location, name, "file name too long", nullptr);
  return 0;
}

namespace {

constexpr uint64_t kLockHigh = 0x7FFFFFFEULL;
constexpr uint64_t kLockBase = 0x40000000ULL;

// Tables with a production index and Visual FoxPro style tables lock below 0x7FFFFFFE.
bool highScheme(const DATA4FILE* d) { return dfile4isVfp(d) || (d->tableFlags & kTableFlagIndex); }

}  // namespace

D4RANGE dfile4appendRange(const DATA4FILE* d) { return {highScheme(d) ? kLockHigh : kLockBase, 1}; }

D4RANGE dfile4recordRange(const DATA4FILE* d, long recNo) {
  const uint64_t n = static_cast<uint64_t>(recNo);
  if (highScheme(d)) return {kLockHigh - n, 1};
  return {kLockBase + d->headerLen + (n - 1) * d->recLen, 1};
}

D4RANGE dfile4fileRange(const DATA4FILE*) { return {kLockBase, 0x3FFFFFFFULL}; }
