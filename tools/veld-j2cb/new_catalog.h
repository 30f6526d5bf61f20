// The new catalog as veld-j2cb reads it: the rows of its tables in record order (deleted records
// left out), read through the table engine with read-only opens, and the record count of every
// table for the conversion summary.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace veld::j2cb {

struct NewImage {
  int32_t imageID = 0, pathID = 0, fnHash = 0;
  std::u16string fileName;  // fileName followed by extName
  double fSysMdDate = 0, Date = 0, touched = 0;
  int32_t fSysSize = 0, DateSource = 0, width = 0, height = 0, latitude = 0, longitude = 0, GPSSource = 0;
  int32_t hidden = 0, archived = 0, PhotoOrig = 0, iStatus = 0;
};
struct NewPath {
  int32_t pathID = 0;
  std::u16string path;
  int32_t pathHash = 0, d_access = 0;
};
struct NewFolder {
  int32_t usage = 0, pathID = 0;
};
struct NewExif {
  int32_t imageID = 0, latitude = 0, longitude = 0;
  double date = 0;
  std::u16string make, model;
};
struct NewAlbum {
  int32_t albumID = 0, cover_ID = 0, type = 0, imagesPP = 0;
  std::u16string title, descript, MPVFile;
  double MPV_Date = 0;
  int32_t titleHash = 0;
};
struct NewAlbumImage {
  int32_t albumID = 0, imageID = 0, albumOrder = 0;
  std::u16string caption;
};
struct NewKeyword {
  int32_t keywordID = 0, parent_KID = 0;
  std::u16string title, descript;
  int32_t titleHash = 0;
};
struct NewKeywordImage {
  int32_t keywordID = 0, imageID = 0;
};

struct NewCatalog {
  int32_t vacuum = 0;
  std::vector<NewImage> images;
  std::vector<NewPath> paths;
  std::vector<NewFolder> folders;
  std::vector<NewExif> exif;
  std::vector<NewAlbum> albums;
  std::vector<NewAlbumImage> albumImages;
  std::vector<NewKeyword> keywords;
  std::vector<NewKeywordImage> keywordImages;
};

// The tables of a catalog with their record counts (deleted records included), in the order in
// which the image database creates them.
std::vector<std::pair<std::string, long>> RecordCounts(const std::string& dir);

// Reads the catalog in dir; throws std::runtime_error naming the table when one cannot be opened.
NewCatalog ReadNewCatalog(const std::string& dir);

}  // namespace veld::j2cb
