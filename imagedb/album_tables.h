// The album tables: CAlbumTable (albums, unique titles ignoring case; AddAlbum, GetAlbum,
// GetAlbumIDs) and CAlbumImagesTable (the images of each album with their order and caption;
// NextAlbumOrder, AddAlbumImage, SetAlbumImageCaption).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "imagedb/records.h"
#include "imagedb/table_base.h"

namespace VELD_DB {

inline constexpr int kLineDuplicateAlbum = 1864;
inline constexpr int kLineAddAlbum = 1885;
inline constexpr int kLineAlbumImageNotFound = 1835;
inline constexpr int kLineAddAlbumImage = 2038;

class CAlbumTable : public CTableBase {
 public:
  CAlbumTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CAlbumTable() override;

  void CreateData() override;
  void CreateIndex() override;
  void BindFields() override;

  // Adds an album with the next albumID (written back into record); a title that an album already
  // has, ignoring case, raises with code 20. An empty title is never a duplicate.
  void AddAlbum(VELD_IDB::AlbumRecord& record);
  // The album with this ID, or an empty record.
  VELD_IDB::AlbumRecord GetAlbum(int32_t albumID);
  // Every albumID in ascending order.
  std::vector<int32_t> GetAlbumIDs();
};

class CAlbumImagesTable : public CTableBase {
 public:
  CAlbumImagesTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CAlbumImagesTable() override;

  void CreateData() override;
  void CreateIndex() override;
  void BindFields() override;

  // The highest albumOrder of the album plus 1; 1 for an album without images.
  int32_t NextAlbumOrder(int32_t albumID);
  void AddAlbumImage(int32_t albumID, int32_t imageID);
  void SetAlbumImageCaption(int32_t albumID, int32_t imageID, std::u16string_view caption);
};

}  // namespace VELD_DB
