// Albums (in record order, every value) and the images of each album (order, image, caption).
#include <algorithm>
#include <map>
#include <set>

#include "tools/veld-j2cb/compare.h"

namespace veld::j2cb {

void Comparison::Albums() {
  if (old_.albums.size() != now_.albums.size())
    Differ("albumTable: " + std::to_string(now_.albums.size()) + " albums, expected " +
           std::to_string(old_.albums.size()));
  for (size_t i = 0; i < old_.albums.size() && i < now_.albums.size(); ++i) {
    const OldAlbum& o = old_.albums[i];
    const NewAlbum& n = now_.albums[i];
    const std::string what = "album " + std::to_string(n.albumID) + " (old album " + std::to_string(o.albumID) + ")";
    Field(what, "title", StoredText(Decode(o.title)), n.title);
    Field(what, "descript", StoredText(Decode(o.description)), n.descript);
    Field(what, "MPVFile", StoredText(Decode(o.mpvFile)), n.MPVFile);
    Field(what, "MPV_Date", o.mpvDate, n.MPV_Date);
    Field(what, "cover_ID", TargetImage(o.coverImageID), n.cover_ID);
    Field(what, "type", int32_t(o.type), n.type);
    Field(what, "imagesPP", int32_t(0), n.imagesPP);
  }
}

void Comparison::AlbumImages() {
  // New albums by title: the lowest identifier per stored title.
  std::map<std::u16string, int32_t> albumByTitle;
  for (const NewAlbum& a : now_.albums) {
    auto [it, added] = albumByTitle.emplace(a.title, a.albumID);
    if (!added) it->second = std::min(it->second, a.albumID);
  }
  // Source albums by identifier, and each album's images by album order (stored order on ties).
  std::vector<const OldAlbum*> albums;
  for (const OldAlbum& a : old_.albums) albums.push_back(&a);
  std::stable_sort(albums.begin(), albums.end(), [](auto* a, auto* b) { return a->albumID < b->albumID; });
  std::map<int32_t, std::vector<const OldAlbumImage*>> imagesOf;
  for (const OldAlbumImage& ai : old_.albumImages) imagesOf[ai.albumID].push_back(&ai);
  for (auto& [album, rows] : imagesOf)
    std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->albumOrder < b->albumOrder; });

  std::map<int32_t, std::vector<NewAlbumImage>> expected;
  std::set<std::pair<int32_t, int32_t>> pairs;
  for (const OldAlbum* a : albums) {
    const auto target = albumByTitle.find(Decode(a->title));
    if (target == albumByTitle.end()) break;  // the conversion stops at the first album it cannot find
    for (const OldAlbumImage* ai : imagesOf[a->albumID]) {
      const int32_t image = TargetImage(ai->imageID);
      if (!pairs.emplace(target->second, image).second) continue;
      auto& rows = expected[target->second];
      rows.push_back({target->second, image, int32_t(rows.size() + 1), StoredText(Decode(ai->caption))});
    }
  }
  std::map<int32_t, std::vector<NewAlbumImage>> actual;
  for (const NewAlbumImage& ai : now_.albumImages) actual[ai.albumID].push_back(ai);
  for (auto& [album, rows] : actual)
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.albumOrder < b.albumOrder; });
  for (const auto& [album, rows] : expected) actual.try_emplace(album);
  for (const auto& [album, rows] : actual) {
    static const std::vector<NewAlbumImage> kNone;
    const auto found = expected.find(album);
    const std::vector<NewAlbumImage>& want = found == expected.end() ? kNone : found->second;
    const std::string what = "album " + std::to_string(album);
    if (rows.size() != want.size())
      Differ(what + ": " + std::to_string(rows.size()) + " images, expected " + std::to_string(want.size()));
    for (size_t i = 0; i < rows.size() && i < want.size(); ++i) {
      const std::string where = what + " image " + std::to_string(i + 1);
      Field(where, "albumOrder", want[i].albumOrder, rows[i].albumOrder);
      Field(where, "imageID", want[i].imageID, rows[i].imageID);
      Field(where, "caption", want[i].caption, rows[i].caption);
    }
  }
}

}  // namespace veld::j2cb
