// Passes 3 and 4: albums, then the images of each album in album order with their captions, the
// target album found by the source identifier of the album row it was made from (or, as the passes
// were first written, by its title).
#include <cstdio>

#include "conversion/driver/driver.h"

namespace veld::conversion {

void ConvertJ2CB::ConvertAlbums() {
  SourceTable albums = OpenSourceTable(*sourceDatabase_, "albumTable");
  AlbumValues album;
  albumBySource_.clear();
  for (; !albums->IsEOF(); albums->MoveNext()) {
    const int32_t sourceAlbum = albums.Long("albumID");
    position_.sourceID = sourceAlbum;
    album.title = DecodeNoted(albums.Text("title"), "albumTable", sourceAlbum, "title");
    position_.text = album.title;
    album.description = DecodeNoted(albums.Text("description"), "albumTable", sourceAlbum, "description");
    album.mpvFile = DecodeNoted(albums.Text("MPVFile"), "albumTable", sourceAlbum, "MPVFile");
    const int32_t cover = albums.Long("coverImageID");
    album.coverImageID = MapImageID(cover);
    if (album.coverImageID == 0) NoteMissing("albumTable", sourceAlbum, "coverImageID", cover);
    album.mpvFileDate = albums.Date("MPVFileModificationDate");
    album.type = albums.Short("type");
    const int32_t added = AddAlbumNumbered(album, sourceAlbum);
    albumBySource_.emplace(sourceAlbum, added);
    ++stats_.rows[ConversionStats::kAlbums];
  }
  albums->Close();
}

int32_t ConvertJ2CB::AddAlbumNumbered(AlbumValues& album, int32_t sourceAlbum) {
  try {
    return imageDatabase_->AddAlbum(album);
  } catch (const TargetCatalogError& e) {
    if (e.code() != kUniqueRefused || (!mergeDuplicates_ && !checking_)) throw;
  }
  // A title another album has without regard to case: numbered " (2)", " (3)"... cut so that the
  // number still fits the field.
  const std::u16string title = album.title;
  for (int n = 2;; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    const std::u16string number(suffix.begin(), suffix.end());
    album.title = title.substr(0, kTextUnits - number.size()) + number;
    try {
      const int32_t added = imageDatabase_->AddAlbum(album);
      if (checking_ && !mergeDuplicates_) {
        report_.AddBlocker("album " + std::to_string(sourceAlbum) + " \"" + Utf8(title) +
                           "\": another album has this title (without regard to case)");
      } else {
        NoteMerged(ConversionReport::kAlbumRenamed, "albumTable", sourceAlbum, "title", title, album.title);
      }
      return added;
    } catch (const TargetCatalogError& e) {
      if (e.code() != kUniqueRefused) throw;
    }
  }
}

void ConvertJ2CB::ConvertAlbumImages() {
  // The originals table is opened for its index and never converted; a catalog may lack it.
  SourceTable originals = OpenOptionalSourceTable(*sourceDatabase_, "originalTable");
  if (originals) originals->SetCurrentIndex("imageIDIndex");
  if (byTitle_) lookups_->StartAlbumSearch(*imageDatabase_);
  SourceTable albums = OpenSourceQuery(*sourceDatabase_, "SELECT * FROM albumTable ORDER BY albumID", "albumTable");
  for (; !albums->IsEOF(); albums->MoveNext()) {
    const int32_t sourceAlbum = albums.Long("albumID");
    position_.sourceID = sourceAlbum;
    int32_t targetAlbum = 0;
    if (byTitle_) {
      const std::u16string title = Decode(albums.Text("title"));
      position_.text = title;
      targetAlbum = lookups_->FindAlbum(*imageDatabase_, title);
      // An album whose title no target album has ends the pass: it and all later albums get no images.
      if (targetAlbum == 0) break;
    } else {
      const auto made = albumBySource_.find(sourceAlbum);
      if (made == albumBySource_.end()) continue;  // not a row the album pass met
      targetAlbum = made->second;
    }
    char sql[96];
    std::snprintf(sql, sizeof sql, "SELECT * FROM albumImagesTable WHERE albumID = %d ORDER BY albumOrder", sourceAlbum);
    SourceTable albumImages = OpenSourceQuery(*sourceDatabase_, sql, "albumImagesTable");
    for (; !albumImages->IsEOF(); albumImages->MoveNext()) {
      const int32_t sourceImage = albumImages.Long("imageID");
      const int32_t image = MapImageID(sourceImage);
      if (image == 0) NoteMissing("albumImagesTable", sourceAlbum, "imageID", sourceImage);
      if (!AddOnce([&] { imageDatabase_->AddAlbumImage(targetAlbum, image); }, ConversionStats::kAlbumImages)) {
        NoteMerged(ConversionReport::kDuplicateMerged, "albumImagesTable", sourceAlbum, "imageID",
                   Number(sourceImage));
        continue;
      }
      imageDatabase_->SetAlbumImageCaption(
          targetAlbum, image, DecodeNoted(albumImages.Text("caption"), "albumImagesTable", sourceAlbum, "caption"));
    }
    albumImages->Close();
  }
  albums->Close();
  if (originals) {
    ReportLeftOutRows(originals);
    originals->Close();
  }
}

void ConvertJ2CB::ReportLeftOutRows(const SourceTable& originals) {
  // The new catalog has no table for the originals of edited images.
  const int32_t rows = originals->GetRecordCount();
  if (!reporting_ || rows <= 0) return;
  // Examples name the image and file when the table has the usual fields; their values are not
  // needed, so a table without them is counted all the same.
  int32_t listed = 0;
  try {
    SourceTable all = OpenSourceTable(*sourceDatabase_, "originalTable");
    for (; !all->IsEOF() && listed < rows && report_.WantsExample(ConversionReport::kNoPlace);
         all->MoveNext(), ++listed) {
      const int32_t image = all.Long("imageID");
      const std::u16string name = Decode(all.Text("originalFileName"));
      report_.Add(ConversionReport::kNoPlace, "originalTable", image, "originalFileName", name, {});
    }
    all->Close();
  } catch (const source::SourceCatalogException&) {
  }
  report_.Count(ConversionReport::kNoPlace, uint64_t(rows - listed));
}

}  // namespace veld::conversion
