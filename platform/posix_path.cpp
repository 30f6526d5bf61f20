// Path handling of the POSIX Env: separator normalisation and file-name validation.
#include "platform/posix_path.h"

#include <algorithm>
#include <cstring>

namespace veld::platform {

std::string nativePath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool isBadFileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in a slash, such as "dir/", has an empty last component and is refused.
  if (name.empty()) return true;
  for (unsigned char c : name) {
    // Byte zero is caught by the control check before strchr, which would otherwise match the
    // string's terminator; bytes from 0x80 up pass.
    if (c < 0x20 || std::strchr("<>\"|?*", c) != nullptr) return true;
  }
  return false;
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace veld::platform
