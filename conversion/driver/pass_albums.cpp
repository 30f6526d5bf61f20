// Passes 3 and 4: albums, then the images of each album in album order with their captions, the
// target album found by its title.
#include <cstdio>

#include "conversion/driver/driver.h"

namespace veld::conversion {

void ConvertJ2CB::ConvertAlbums() {
  SourceTable albums = OpenSourceTable(*sourceDatabase_, "albumTable");
  AlbumValues album;
  for (; !albums->IsEOF(); albums->MoveNext()) {
    album.title = Decode(albums.Text("title"));
    position_.text = album.title;
    album.description = Decode(albums.Text("description"));
    album.mpvFile = Decode(albums.Text("MPVFile"));
    album.coverImageID = MapImageID(albums.Long("coverImageID"));
    album.mpvFileDate = albums.Date("MPVFileModificationDate");
    album.type = albums.Short("type");
    imageDatabase_->AddAlbum(album);
    ++stats_.rows[ConversionStats::kAlbums];
  }
  albums->Close();
}

void ConvertJ2CB::ConvertAlbumImages() {
  // The originals table is opened for its index and never read; a catalog may lack it.
  SourceTable originals = OpenOptionalSourceTable(*sourceDatabase_, "originalTable");
  if (originals) originals->SetCurrentIndex("imageIDIndex");
  lookups_->StartAlbumSearch(*imageDatabase_);
  SourceTable albums = OpenSourceQuery(*sourceDatabase_, "SELECT * FROM albumTable ORDER BY albumID", "albumTable");
  for (; !albums->IsEOF(); albums->MoveNext()) {
    const int32_t sourceAlbum = albums.Long("albumID");
    const std::u16string title = Decode(albums.Text("title"));
    position_.sourceID = sourceAlbum;
    position_.text = title;
    const int32_t targetAlbum = lookups_->FindAlbum(*imageDatabase_, title);
    // An album whose title no target album has ends the pass: it and all later albums get no images.
    if (targetAlbum == 0) break;
    char sql[96];
    std::snprintf(sql, sizeof sql, "SELECT * FROM albumImagesTable WHERE albumID = %d ORDER BY albumOrder", sourceAlbum);
    SourceTable albumImages = OpenSourceQuery(*sourceDatabase_, sql, "albumImagesTable");
    for (; !albumImages->IsEOF(); albumImages->MoveNext()) {
      const int32_t image = MapImageID(albumImages.Long("imageID"));
      if (!AddOnce([&] { imageDatabase_->AddAlbumImage(targetAlbum, image); }, ConversionStats::kAlbumImages))
        continue;
      imageDatabase_->SetAlbumImageCaption(targetAlbum, image, Decode(albumImages.Text("caption")));
    }
    albumImages->Close();
  }
  albums->Close();
  if (originals) originals->Close();
}

}  // namespace veld::conversion
