// File copy in terms of Env calls: open both ends with the share modes of a classic copy, stream
// the bytes in large pieces, and take the read-only attribute along.
#include "platform/file_copy.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace veld::platform {

namespace {

constexpr size_t kPiece = 1 << 20;

SysError copyBytes(File& src, File& dst) {
  uint64_t len = 0;
  SysError e = src.length(&len);
  if (e != SysError::ok) return e;
  std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(len, kPiece)));
  for (uint64_t pos = 0; pos < len;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(len - pos, buf.size()));
    size_t got = 0;
    e = src.read(pos, buf.data(), want, &got);
    if (e != SysError::ok) return e;
    if (got == 0) break;  // the source shrank meanwhile
    e = dst.write(pos, buf.data(), got);
    if (e != SysError::ok) return e;
    pos += got;
  }
  return SysError::ok;
}

}  // namespace

SysError copyThroughEnv(Env& env, const std::string& from, const std::string& to, bool overwrite) {
  std::unique_ptr<File> src, dst;
  SysError e = env.open(from, {Disposition::openExisting, Access::read, ShareMode::denyWrite, false}, &src);
  if (e != SysError::ok) return e;
  bool readOnly = false;
  e = env.isReadOnly(from, &readOnly);
  if (e != SysError::ok) return e;
  Disposition d = overwrite ? Disposition::createAlways : Disposition::createNew;
  e = env.open(to, {d, Access::readWrite, ShareMode::exclusive, false}, &dst);
  if (e != SysError::ok) return e;
  e = copyBytes(*src, *dst);
  dst.reset();
  src.reset();
  if (e != SysError::ok) {
    env.remove(to);
    return e;
  }
  return readOnly ? env.setReadOnly(to, true) : SysError::ok;
}

}  // namespace veld::platform
