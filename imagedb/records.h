// The in-memory rows passed between the converters and the image database: an image, an album and
// a keyword. Integers have the widths the catalog stores (long = 32 bits, short = 16 bits, a short
// stored sign-extended); wide strings are UTF-16.
#pragma once

#include <cstdint>
#include <string>

namespace VELD_IDB {

struct ImageRecord {
  int32_t imageID = 0;        // in: the ID to store, 0 for the next counter value; out: the ID stored
  double fSysMdDate = 0.0;    // file-system modification date (OLE date)
  std::u16string path;        // full path of the image file: directory, name and extension
  int32_t fSysSize = 0;
  double Date = 0.0;          // presentation date (OLE date)
  int16_t DateSource = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t latitude = 0;
  int32_t longitude = 0;
  int16_t GPSSource = 0;
  std::u16string geoText;     // stored only when not empty
  int16_t hidden = 0;
  int16_t archived = 0;       // not used: archived is always stored as 0
  double touched = 0.0;       // out: the touched value stored
  int16_t PhotoOrig = 0;
  int16_t iStatus = 0;
};

struct AlbumRecord {
  int32_t albumID = 0;  // out on add
  std::u16string title;
  std::u16string descript;
  std::u16string MPVFile;
  double MPV_Date = 0.0;
  int32_t cover_ID = 0;
  int16_t type = 0;
  int32_t imagesPP = 0;
};

struct KeywordRecord {
  int32_t keywordID = 0;  // out on add
  std::u16string title;
  std::u16string descript;
  int32_t parent_KID = 0;
};

}  // namespace VELD_IDB
