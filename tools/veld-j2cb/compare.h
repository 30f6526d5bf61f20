// veld-j2cb verify: what the old catalog holds set against what the new catalog holds. Every
// source album's images in album order with their captions must be in the album made from that
// source row (the albums in record order are the source's in stored order), every keyword's parent
// and images likewise (a keyword refused as a repeated title is the keyword holding it), every
// image's values (images matched by full path), managed folders and EXIF values. A difference is
// accepted only where the conversion report of the old catalog lists the alteration (a text cut at
// 260 units, a reference to a missing row written as 0, a repeated pair merged...); every other is
// a loss. Also what the catalog derives (name hashes, stored directory text, d_access) is
// recomputed; every difference becomes one line of text.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <set>
#include <tuple>

#include "conversion/driver/report.h"
#include "tools/veld-j2cb/new_catalog.h"
#include "tools/veld-j2cb/old_catalog.h"

namespace veld::j2cb {

class Comparison {
 public:
  // `report`: the report of the old catalog's conversion, with every example (the check of it).
  Comparison(const OldCatalog& old, const NewCatalog& now, const conversion::ConversionReport& report,
             int32_t codePage);
  // Every difference found; empty when the new catalog holds exactly what it should.
  std::vector<std::string> Run();

 private:
  void Images();
  void Paths();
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
  // The new keyword made from (or holding the title of) the source keyword (0: none).
  int32_t TargetKeyword(int32_t sourceKeywordID) const;
  // A stored text against its source text: equal, or altered as the report lists it.
  void StoredField(const std::string& what, const char* table, int32_t sourceID, const char* field,
            const std::u16string& source, const std::u16string& stored);
  // A stored reference against its source: the target of the source, or 0 as the report lists.
  void Reference(const std::string& what, const char* table, int32_t sourceID, const char* field,
                 int32_t sourceReference, int32_t expected, int32_t stored);
  // Whether the report lists an alteration of this kind at (table, source ID, field).
  bool Listed(conversion::ConversionReport::Kind kind, const std::string& table, int32_t sourceID,
              const std::string& field) const;

  void Differ(const std::string& line);
  template <typename T>
  void Field(const std::string& what, const char* field, const T& expected, const T& actual);

  const OldCatalog& old_;
  const NewCatalog& now_;
  std::set<std::tuple<int, std::string, int32_t, std::string>> listed_;
  int32_t codePage_;
  std::vector<std::string> differences_;
  size_t suppressed_ = 0;

  std::unordered_map<int32_t, size_t> oldPaths_;     // pathnameID -> first row
  std::unordered_map<int32_t, size_t> oldImages_;    // imageID -> first row
  std::unordered_map<int32_t, size_t> oldKeywords_;  // keywordID -> first row
  std::unordered_map<int32_t, std::u16string> newPaths_;
  std::unordered_map<std::u16string, int32_t> newImagesByPath_;  // folded full path -> imageID
  std::unordered_map<int32_t, int32_t> keywordTargets_;  // source keywordID -> new keyword
  std::vector<int32_t> imageRowTargets_;  // per old image row: the new image written for it (0: none)
};

// The whole of verify for a converted directory: the report of its renamed old catalog (checked
// with duplicates merged, as only such a conversion gets past them), the comparison, and the check
// of every table and tag of the new catalog. Every difference and problem, one line each; throws
// when a catalog cannot be read.
std::vector<std::string> VerifyDirectory(const std::string& dir, int32_t codePage);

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
