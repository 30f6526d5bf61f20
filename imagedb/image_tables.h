// The tables indexed by image: CImageID_IndexedTable (one unique tag IID_IDX), CImageTable (images
// with their five tags, memo file and backup of it; AddImage and FindImageID) and CEXIF_Table
// (EXIF values per image; AddEXIF).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "imagedb/records.h"
#include "imagedb/table_base.h"

namespace VELD_DB {

inline constexpr int kLineImageIdIndex = 205;
inline constexpr int kLineAddImage = 1014;
inline constexpr int kLineAddEXIF = 2689;
// File names longer than this many UTF-16 units keep the rest in the memo extName.
inline constexpr size_t kFileNameUnits = 32;
inline constexpr const char* kDuplicateImageText = "Duplicate image name";

class CImageID_IndexedTable : public CTableBase {
 public:
  using CTableBase::CTableBase;
  void CreateIndex() override;
};

class CImageTable : public CImageID_IndexedTable {
 public:
  CImageTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CImageTable() override;

  void CreateData() override;
  void CreateIndex() override;
  void CopyBackup(bool restore) override;
  void BindFields() override;

  // imageID of the image with this full path (directory and whole file name, ignoring case), or 0.
  // Adds the directory to pathnameTable when it is not there yet.
  int32_t FindImageID(std::u16string_view path);
  // Adds an image; a path already in the catalog raises "Duplicate image name" with code 20.
  void AddImage(VELD_IDB::ImageRecord& record);

 private:
  // FindImageID, also giving the directory's pathID and the file name.
  int32_t FindImage(std::u16string_view path, int32_t* pathID, std::u16string* fileName);
};

class CEXIF_Table : public CImageID_IndexedTable {
 public:
  CEXIF_Table(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CEXIF_Table() override;

  void CreateData() override;
  void BindFields() override;

  void AddEXIF(int32_t imageID, double date, int32_t latitude, int32_t longitude, std::u16string_view make,
               std::u16string_view model);
};

}  // namespace VELD_DB
