// Finding target albums and keywords by title, as the album-image and keyword passes need it:
// the first target identifier, in ascending order, whose stored title equals the text exactly.
// TitleLookups is the seam; LinearTitleLookups answers from maps built once per pass (and kept up
// to date as keywords are added), so a pass costs time linear in its rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "conversion/driver/target_catalog.h"

namespace veld::conversion {

class TitleLookups {
 public:
  virtual ~TitleLookups() = default;

  // Before the album-image pass: the target's albums as they stand now (the pass adds none).
  virtual void StartAlbumSearch(TargetCatalog& target) = 0;
  // The lowest target album identifier whose stored title equals `title`, or 0.
  virtual int32_t FindAlbum(TargetCatalog& target, const std::u16string& title) = 0;

  // Before the keyword pass: the target's keywords as they stand now.
  virtual void StartKeywordSearch(TargetCatalog& target) = 0;
  // After each AddKeyword, with the identifier it gave.
  virtual void KeywordAdded(TargetCatalog& target, int32_t keywordID) = 0;
  // The lowest target keyword identifier whose stored title equals `title`, or 0.
  virtual int32_t FindKeyword(TargetCatalog& target, const std::u16string& title) = 0;
};

// Titles are read back from the target (GetAlbumTitle, GetKeywordTitle), so a title is matched in
// the form the catalog stores it, whatever the catalog cuts or changes.
class LinearTitleLookups final : public TitleLookups {
 public:
  void StartAlbumSearch(TargetCatalog& target) override;
  int32_t FindAlbum(TargetCatalog& target, const std::u16string& title) override;
  void StartKeywordSearch(TargetCatalog& target) override;
  void KeywordAdded(TargetCatalog& target, int32_t keywordID) override;
  int32_t FindKeyword(TargetCatalog& target, const std::u16string& title) override;

 private:
  using TitleMap = std::unordered_map<std::u16string, int32_t>;

  // Keeps the lowest identifier per title.
  static void Note(TitleMap& map, std::u16string title, int32_t id);

  TitleMap albums_;
  TitleMap keywords_;
  std::unordered_set<int32_t> keywordIDs_;
};

std::unique_ptr<TitleLookups> MakeLinearTitleLookups();

}  // namespace veld::conversion
