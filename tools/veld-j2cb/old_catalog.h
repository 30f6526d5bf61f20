// The old catalog as veld-j2cb verify reads it: every row the conversion looks at, in stored
// order, with text still narrow (the comparison decodes it the way the conversion does).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veld::j2cb {

struct OldImage {
  int32_t imageID = 0, pathnameID = 0;
  std::string fileName;
  double modificationDate = 0, presentationDate = 0;
  int32_t fileSize = 0, width = 0, height = 0, latitude = 0, longitude = 0;
  int16_t dateSource = 0, gpsSource = 0, hidden = 0, archived = 0, photoOriginal = 0, internalStatus = 0;
};
struct OldPath {
  int32_t pathnameID = 0;
  std::string pathname;
};
struct OldFolder {
  int32_t pathNameID = 0, usage = 0;
};
struct OldExif {
  int32_t imageID = 0, latitude = 0, longitude = 0;
  double date = 0;
  std::string make, model;
};
struct OldAlbum {
  int32_t albumID = 0, coverImageID = 0;
  std::string title, description, mpvFile;
  double mpvDate = 0;
  int16_t type = 0;
};
struct OldAlbumImage {
  int32_t albumID = 0, imageID = 0, albumOrder = 0;
  std::string caption;
};
struct OldKeyword {
  int32_t keywordID = 0, parentKeywordID = 0;
  std::string title, description;
};
struct OldKeywordImage {
  int32_t keywordID = 0, imageID = 0;
};

struct OldCatalog {
  int16_t vacuumNeeded = 0;
  std::vector<OldImage> images;
  std::vector<OldPath> paths;
  std::vector<OldFolder> folders;
  std::vector<OldExif> exif;  // empty when the catalog has no EXIF table
  std::vector<OldAlbum> albums;
  std::vector<OldAlbumImage> albumImages;
  std::vector<OldKeyword> keywords;
  std::vector<OldKeywordImage> keywordImages;
};

// Reads the file; throws source::SourceCatalogException naming the file and what failed.
OldCatalog ReadOldCatalog(const std::string& path);

}  // namespace veld::j2cb
