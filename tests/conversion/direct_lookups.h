// The title look-ups exactly as specified, for differential tests: the album search walks the
// album identifiers taken once per pass and reads each album's title; every keyword look-up reads
// the keyword identifiers afresh and each keyword's title. Cost: the product of the row counts.
#pragma once

#include <vector>

#include "conversion/driver/lookups.h"

namespace veld::conversion::testing {

class DirectTitleLookups final : public TitleLookups {
 public:
  void StartAlbumSearch(TargetCatalog& target) override { albumIDs_ = target.GetAlbumIDs(); }
  int32_t FindAlbum(TargetCatalog& target, const std::u16string& title) override {
    for (const int32_t id : albumIDs_) {
      if (target.GetAlbumTitle(id) == title) return id;
    }
    return 0;
  }
  void StartKeywordSearch(TargetCatalog&) override {}
  void KeywordAdded(TargetCatalog&, int32_t) override {}
  int32_t FindKeyword(TargetCatalog& target, const std::u16string& title) override {
    for (const int32_t id : target.GetKeywordIDs()) {
      if (target.GetKeywordTitle(id) == title) return id;
    }
    return 0;
  }

 private:
  std::vector<int32_t> albumIDs_;
};

}  // namespace veld::conversion::testing
