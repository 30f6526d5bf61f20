// The wide path split: components are never truncated, whatever their length.
#include "imagedb/path_split.h"

namespace VELD_DB {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

WidePathParts SplitWidePath(std::u16string_view path) {
  WidePathParts parts;
  // Only a colon in the second unit makes a drive: "C:a.jpg" gives drive "C:", an empty directory,
  // name "a" and extension ".jpg".
  if (path.size() >= 2 && path[1] == u':') {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  // With no separator fileStart stays 0, so the directory is empty and the whole rest is the file
  // part.
  size_t fileStart = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (IsSeparator(path[i])) fileStart = i + 1;
  parts.directory = path.substr(0, fileStart);
  const std::u16string_view file = path.substr(fileStart);
  // The dot is sought in the file part alone: "C:\v1.2\readme" has no extension, and ".profile"
  // has an empty name.
  const size_t dot = file.rfind(u'.');
  parts.name = file.substr(0, dot == std::u16string_view::npos ? file.size() : dot);
  if (dot != std::u16string_view::npos) parts.extension = file.substr(dot);
  return parts;
}

void SplitDirectoryAndFile(std::u16string_view path, std::u16string* directory, std::u16string* fileName) {
  const WidePathParts parts = SplitWidePath(path);
  *directory = parts.drive + parts.directory;
  *fileName = parts.name + parts.extension;
}

}  // namespace VELD_DB
