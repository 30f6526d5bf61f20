// A new catalog kept in memory, for measuring the conversion's own work (reading the old catalog,
// decoding, look-ups) apart from the table engine's: identifiers from counters, the duplicate
// refusals of the image database (image paths without regard to case, exact keyword titles,
// repeated album-image and keyword-image pairs), titles stored cut at 260 units.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "conversion/driver/target_catalog.h"

namespace veld::conversion::bench {

class MemoryTarget final : public TargetCatalog {
 public:
  void SetVacuum(int16_t) override {}
  void AddManagedFolder(int32_t, const std::u16string&) override { ++folders_; }
  int32_t AddImage(const SourceImageRow& row) override {
    if (!images_.emplace(Fold(row.fullPath), nextImage_).second) throw TargetCatalogError(20, "Duplicate image name20");
    return nextImage_++;
  }
  int32_t FindImageID(const std::u16string& path) override {
    const auto it = images_.find(Fold(path));
    return it == images_.end() ? 0 : it->second;
  }
  void AddEXIF(const ExifValues&) override { ++exif_; }
  int32_t AddAlbum(const AlbumValues& v) override {
    albums_.push_back(v.title.substr(0, 260));
    return int32_t(albums_.size());
  }
  std::vector<int32_t> GetAlbumIDs() override { return IDs(albums_); }
  std::u16string GetAlbumTitle(int32_t id) override { return Title(albums_, id); }
  void AddAlbumImage(int32_t album, int32_t image) override { AddPair(albumImages_, album, image); }
  void SetAlbumImageCaption(int32_t, int32_t, const std::u16string&) override {}
  int32_t AddKeyword(const KeywordValues& v) override {
    if (!v.title.empty() && v.title.size() <= 260 && !keywordTitles_.insert(v.title).second)
      throw TargetCatalogError(20, "Engine Error 20 .\\Tables 2278");
    keywords_.push_back(v.title.substr(0, 260));
    return int32_t(keywords_.size());
  }
  std::vector<int32_t> GetKeywordIDs() override { return IDs(keywords_); }
  std::u16string GetKeywordTitle(int32_t id) override { return Title(keywords_, id); }
  void AddKeywordImage(int32_t keyword, int32_t image) override { AddPair(keywordImages_, keyword, image); }

 private:
  // Albums and keywords are numbered 1, 2, 3... in the order they were added.
  static std::vector<int32_t> IDs(const std::vector<std::u16string>& titles) {
    std::vector<int32_t> ids(titles.size());
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = int32_t(i + 1);
    return ids;
  }
  static std::u16string Title(const std::vector<std::u16string>& titles, int32_t id) {
    return id >= 1 && size_t(id) <= titles.size() ? titles[size_t(id) - 1] : std::u16string();
  }
  static std::u16string Fold(std::u16string s) {
    for (char16_t& c : s) {
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    }
    return s;
  }
  static void AddPair(std::unordered_set<uint64_t>& pairs, int32_t a, int32_t b) {
    if (!pairs.insert(uint64_t(uint32_t(a)) << 32 | uint32_t(b)).second)
      throw TargetCatalogError(20, "Engine Error 20 .\\Tables 2038");
  }

  std::unordered_map<std::u16string, int32_t> images_;
  int32_t nextImage_ = 1;
  std::vector<std::u16string> albums_, keywords_;
  std::unordered_set<std::u16string> keywordTitles_;
  std::unordered_set<uint64_t> albumImages_, keywordImages_;
  uint64_t folders_ = 0, exif_ = 0;
};

}  // namespace veld::conversion::bench
