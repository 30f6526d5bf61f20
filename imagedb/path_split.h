// The wide path split used to find an image's directory: drive, directory, name and extension of a
// catalog path, as the classic wide path split gives them. Backslash and slash both separate
// directories on every platform, so "C:\Photos\a.jpg" has directory "C:\Photos\" and name "a.jpg".
#pragma once

#include <string>
#include <string_view>

namespace VELD_DB {

struct WidePathParts {
  std::u16string drive;      // the first two units when the second is a colon ("C:"), else empty
  std::u16string directory;  // up to and including the last separator, without the drive
  std::u16string name;       // after the directory, up to the last dot
  std::u16string extension;  // from the last dot of the file part on, dot included
};

WidePathParts SplitWidePath(std::u16string_view path);

// A path's directory part (drive followed by directory) and file part (name followed by extension).
void SplitDirectoryAndFile(std::u16string_view path, std::u16string* directory, std::u16string* fileName);

}  // namespace VELD_DB
