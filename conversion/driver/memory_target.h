// A new catalog kept in memory: what a check converts into (nothing is written), and what the
// benchmark measures the conversion's own work with (reading the old catalog, decoding, look-ups)
// apart from the table engine's. Identifiers from counters, the refusals of the image database
// (image paths and album titles without regard to the case of A-Z, exact keyword titles, an empty
// title never; repeated album-image, keyword-image and EXIF rows), titles stored cut at 260 units.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "conversion/driver/target_catalog.h"

namespace veld::conversion {

class MemoryTarget final : public TargetCatalog {
 public:
  void SetVacuum(int16_t) override {}
  void AddManagedFolder(int32_t, const std::u16string&) override {}
  int32_t AddImage(const SourceImageRow& row) override;
  int32_t FindImageID(const std::u16string& path) override;
  void AddEXIF(const ExifValues& values) override;
  int32_t AddAlbum(const AlbumValues& values) override;
  std::vector<int32_t> GetAlbumIDs() override { return IDs(albums_); }
  std::u16string GetAlbumTitle(int32_t id) override { return Title(albums_, id); }
  void AddAlbumImage(int32_t album, int32_t image) override { AddPair(albumImages_, album, image); }
  void SetAlbumImageCaption(int32_t, int32_t, const std::u16string&) override {}
  int32_t AddKeyword(const KeywordValues& values) override;
  std::vector<int32_t> GetKeywordIDs() override { return IDs(keywords_); }
  std::u16string GetKeywordTitle(int32_t id) override { return Title(keywords_, id); }
  void SetKeywordParent(int32_t, int32_t) override {}
  void AddKeywordImage(int32_t keyword, int32_t image) override { AddPair(keywordImages_, keyword, image); }

 private:
  // Albums and keywords are numbered 1, 2, 3... in the order they were added.
  static std::vector<int32_t> IDs(const std::vector<std::u16string>& titles);
  static std::u16string Title(const std::vector<std::u16string>& titles, int32_t id);
  static void AddPair(std::unordered_set<uint64_t>& pairs, int32_t a, int32_t b);

  std::unordered_map<std::u16string, int32_t> images_;  // full path folded -> identifier
  int32_t nextImage_ = 1;
  std::vector<std::u16string> albums_, keywords_;                   // stored titles
  std::unordered_set<std::u16string> albumTitles_, keywordTitles_;  // albums' folded
  std::unordered_set<uint64_t> albumImages_, keywordImages_;
  std::unordered_set<int32_t> exif_;
};

std::unique_ptr<TargetCatalog> MakeMemoryTarget();

}  // namespace veld::conversion
