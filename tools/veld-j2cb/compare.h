// veld-j2cb verify: what the new catalog must hold, worked out from the old catalog by the rules
// of the conversion, set against what it does hold. Images are matched by their full path, albums
// and keywords by their place in record order; every difference becomes one line of text.
//
// The rules, as the conversion applies them: text decoded (">" back to "'", except in camera make
// and model) and stored cut at 260 units; paths end in a backslash; album images follow the source
// albums in identifier order up to the first album whose title no new album has, numbered 1, 2,
// 3... in album order; a keyword whose title is already there, and an album image or keyword image
// pair that is already there, are not added again; references that find nothing become 0.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/veld-j2cb/new_catalog.h"
#include "tools/veld-j2cb/old_catalog.h"

namespace veld::j2cb {

class Comparison {
 public:
  Comparison(const OldCatalog& old, const NewCatalog& now, int32_t codePage);
  // Every difference found; empty when the new catalog holds exactly what it should.
  std::vector<std::string> Run();

 private:
  void Images();
  void Folders();
  void Exif();
  void Albums();
  void AlbumImages();
  void Keywords();
  void KeywordImages();

  std::u16string Decode(const std::string& narrow) const;
  std::u16string DecodeCamera(const std::string& narrow) const;
  // The full path of a source image as the conversion composes it; false without a pathname row.
  bool SourcePath(const OldImage& image, std::u16string* path) const;
  // The new image of a source image identifier, found by its path (0: none).
  int32_t TargetImage(int32_t sourceImageID) const;
  // The new keyword whose title is the source keyword's (0: none), among the keywords noted so far.
  int32_t TargetKeyword(int32_t sourceKeywordID) const;

  void Differ(const std::string& line);
  template <typename T>
  void Field(const std::string& what, const char* field, const T& expected, const T& actual);

  const OldCatalog& old_;
  const NewCatalog& now_;
  int32_t codePage_;
  std::vector<std::string> differences_;
  size_t suppressed_ = 0;

  std::unordered_map<int32_t, size_t> oldPaths_;     // pathnameID -> first row
  std::unordered_map<int32_t, size_t> oldImages_;    // imageID -> first row
  std::unordered_map<int32_t, size_t> oldKeywords_;  // keywordID -> first row
  std::unordered_map<int32_t, std::u16string> newPaths_;
  std::unordered_map<std::u16string, int32_t> newImagesByPath_;  // folded full path -> imageID
  std::unordered_map<std::u16string, int32_t> keywordTitles_;   // stored title -> lowest keywordID
  std::vector<int32_t> imageRowTargets_;  // per old image row: the new image written for it (0: none)
};

// The stored form of a text: cut at its first zero unit and at 260 units.
std::u16string StoredText(std::u16string text);
// A path folded for comparison without regard to the case of its letters.
std::u16string FoldCase(std::u16string text);
// A full image path as the new catalog stores it: the directory (up to the last separator, a
// backslash appended when it does not end in one) cut like any stored text, then the file name.
std::u16string StoredPath(const std::u16string& path);
// A path whose directory part (up to its last backslash) is folded; the file name is kept.
std::u16string FoldDirectory(const std::u16string& path);
std::string Printable(const std::u16string& text);

}  // namespace veld::j2cb
