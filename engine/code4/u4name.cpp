// File-name helpers: making a name absolute against the current directory and giving it an
// extension. A backslash separates directories like a slash.
#include <cstring>
#include <string>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isAbsolute(const char* name) {
#ifdef _WIN32
  // A name after a drive letter (C:\dir\name.dbf) is the system's to resolve.
  if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') return true;
#endif
  return isSeparator(name[0]);
}

// Offset of the extension's dot in name, or -1 when the last component has none.
long extensionDot(const char* name) {
  long dot = -1;
  for (long i = 0; name[i]; ++i) {
    if (isSeparator(name[i]))
      dot = -1;
    else if (name[i] == '.')
      dot = i;
  }
  return dot;
}

}  // namespace

int u4nameCurrent(char* out, int maxLen, const char* name) {
  if (!out || !name) return error4(nullptr, E4_PARM_NULL, L4_U4NAMECURRENT);
  std::string full;
  if (isAbsolute(name)) {
    full = name;
  } else {
    full = veld::platform::Env::current()->currentDirectory();
    if (!full.empty() && !isSeparator(full.back())) full += '/';
    full += name;
  }
  if (maxLen < 0 || full.size() > static_cast<size_t>(maxLen)) return E4_PARM;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return 0;
}

int u4nameExt(char* name, int maxLen, const char* ext, int force) {
  if (!name || !ext) return error4(nullptr, E4_PARM_NULL, L4_U4NAMEEXT);
  if (*ext == '.') ++ext;
  const long dot = extensionDot(name);
  if (dot >= 0 && !force) return 0;
  const size_t stem = dot >= 0 ? static_cast<size_t>(dot) : std::strlen(name);
  const size_t extLen = std::strlen(ext);
  if (maxLen < 0 || stem + 1 + extLen > static_cast<size_t>(maxLen)) return E4_PARM;
  name[stem] = '.';
  std::memcpy(name + stem + 1, ext, extLen + 1);
  return 0;
}
