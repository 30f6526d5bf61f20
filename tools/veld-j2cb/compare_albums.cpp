// Albums (the new albums in record order are made from the source albums in stored order, every
// value) and the images of each album (order, image, caption) under the album made from the same
// source row.
#include <algorithm>
#include <map>
#include <set>

#include "imagedb/hash.h"
#include "tools/veld-j2cb/compare.h"

namespace veld::j2cb {

using Kind = conversion::ConversionReport::Kind;

// Albums are paired by position. A count mismatch gives one line, and only the shorter length is
// compared value by value.
void Comparison::Albums() {
  if (old_.albums.size() != now_.albums.size())
    Differ("albumTable: " + std::to_string(now_.albums.size()) + " albums, expected " +
           std::to_string(old_.albums.size()));
  for (size_t i = 0; i < old_.albums.size() && i < now_.albums.size(); ++i) {
    const OldAlbum& o = old_.albums[i];
    const NewAlbum& n = now_.albums[i];
    const std::string what = "album " + std::to_string(n.albumID) + " (old album " + std::to_string(o.albumID) + ")";
    const std::u16string title = Decode(o.title);
    // A title numbered for being repeated is hashed in its numbered form.
    const bool renamed = n.title != StoredText(title) && Listed(Kind::kAlbumRenamed, "albumTable", o.albumID, "title");
    if (!renamed) StoredField(what, "albumTable", o.albumID, "title", title, n.title);
    Field(what, "titleHash", int32_t(VELD_DB::NameHash(true, renamed ? n.title : title)), n.titleHash);
    StoredField(what, "albumTable", o.albumID, "description", Decode(o.description), n.descript);
    StoredField(what, "albumTable", o.albumID, "MPVFile", Decode(o.mpvFile), n.MPVFile);
    Field(what, "MPV_Date", o.mpvDate, n.MPV_Date);
    // The cover is expected to be the new image found by the path of the source cover; 0 passes
    // only as Reference allows.
    Reference(what, "albumTable", o.albumID, "coverImageID", o.coverImageID, TargetImage(o.coverImageID), n.cover_ID);
    Field(what, "type", int32_t(o.type), n.type);
    // imagesPP is expected to be 0 for every album, whatever the source holds.
    Field(what, "imagesPP", int32_t(0), n.imagesPP);
  }
}

void Comparison::AlbumImages() {
  // Each source album's images by album order (stored order on ties).
  std::map<int32_t, std::vector<const OldAlbumImage*>> imagesOf;
  // The pointers point into old_.albumImages, which outlives this function.
  for (const OldAlbumImage& ai : old_.albumImages) imagesOf[ai.albumID].push_back(&ai);
  for (auto& [album, rows] : imagesOf)
    std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->albumOrder < b->albumOrder; });
  std::map<int32_t, std::vector<NewAlbumImage>> actual;
  for (const NewAlbumImage& ai : now_.albumImages) actual[ai.albumID].push_back(ai);
  for (auto& [album, rows] : actual)
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.albumOrder < b.albumOrder; });

  std::set<int32_t> sourceAlbumsSeen;
  for (size_t i = 0; i < old_.albums.size() && i < now_.albums.size(); ++i) {
    const int32_t sourceAlbum = old_.albums[i].albumID;
    const int32_t target = now_.albums[i].albumID;
    // A second row of one source identifier gets the images once, under the first.
    const bool first = sourceAlbumsSeen.insert(sourceAlbum).second;
    std::vector<NewAlbumImage> want;
    std::vector<std::pair<int32_t, const OldAlbumImage*>> sources;  // per wanted row: source image
    std::set<int32_t> images;
    // A later row with the same source ID gets an empty list, so its album is expected to hold no
    // images.
    for (const OldAlbumImage* ai : first ? imagesOf[sourceAlbum] : std::vector<const OldAlbumImage*>()) {
      const int32_t image = TargetImage(ai->imageID);
      // A second source row that maps to the same new image is skipped. Images with no target all
      // map to 0, so the second such image of an album also counts as repeated.
      if (!images.insert(image).second) {
        if (!Listed(Kind::kDuplicateMerged, "albumImagesTable", sourceAlbum, "imageID"))
          Differ("old album " + std::to_string(sourceAlbum) + ": image " + std::to_string(ai->imageID) +
                 " repeated, which the report does not list");
        continue;
      }
      // albumOrder is renumbered from 1 in sorted order: source orders 5, 2 and 9 are expected as
      // 1, 2 and 3 for the images at 2, 5 and 9.
      want.push_back({target, image, int32_t(want.size() + 1), Decode(ai->caption)});
      sources.emplace_back(ai->imageID, ai);
    }
    // operator[] adds an empty entry for an album with no rows. The erase below removes it again.
    const std::vector<NewAlbumImage>& rows = actual[target];
    const std::string what = "album " + std::to_string(target) + " (old album " + std::to_string(sourceAlbum) + ")";
    if (rows.size() != want.size())
      Differ(what + ": " + std::to_string(rows.size()) + " images, expected " + std::to_string(want.size()));
    for (size_t k = 0; k < rows.size() && k < want.size(); ++k) {
      const std::string where = what + " image " + std::to_string(k + 1);
      Field(where, "albumOrder", want[k].albumOrder, rows[k].albumOrder);
      Reference(where, "albumImagesTable", sourceAlbum, "imageID", sources[k].first, want[k].imageID,
                rows[k].imageID);
      StoredField(where, "albumImagesTable", sourceAlbum, "caption", want[k].caption, rows[k].caption);
    }
    // Erasing each checked album leaves in actual only the rows of albums that no source row was
    // paired with.
    actual.erase(target);
  }
  for (const auto& [album, rows] : actual) {
    if (!rows.empty())
      Differ("album " + std::to_string(album) + ": " + std::to_string(rows.size()) +
             " images under an album no old album was made into");
  }
}

}  // namespace veld::j2cb
