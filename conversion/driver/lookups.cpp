// The title maps of the album-image and keyword passes.
#include "conversion/driver/lookups.h"

namespace veld::conversion {

void LinearTitleLookups::Note(TitleMap& map, std::u16string title, int32_t id) {
  auto [it, added] = map.emplace(std::move(title), id);
  if (!added && id < it->second) it->second = id;
}

void LinearTitleLookups::StartAlbumSearch(TargetCatalog& target) {
  albums_.clear();
  for (const int32_t id : target.GetAlbumIDs()) Note(albums_, target.GetAlbumTitle(id), id);
}

int32_t LinearTitleLookups::FindAlbum(TargetCatalog&, const std::u16string& title) {
  const auto it = albums_.find(title);
  return it == albums_.end() ? 0 : it->second;
}

void LinearTitleLookups::StartKeywordSearch(TargetCatalog& target) {
  keywords_.clear();
  keywordIDs_.clear();
  for (const int32_t id : target.GetKeywordIDs()) {
    keywordIDs_.insert(id);
    Note(keywords_, target.GetKeywordTitle(id), id);
  }
}

void LinearTitleLookups::KeywordAdded(TargetCatalog& target, int32_t keywordID) {
  // A catalog whose counter lags behind its identifiers can hand out an identifier twice; a look-up
  // by identifier then finds the older record, so the map is rebuilt the way a full walk sees it.
  if (!keywordIDs_.insert(keywordID).second) {
    StartKeywordSearch(target);
    return;
  }
  Note(keywords_, target.GetKeywordTitle(keywordID), keywordID);
}

int32_t LinearTitleLookups::FindKeyword(TargetCatalog&, const std::u16string& title) {
  const auto it = keywords_.find(title);
  return it == keywords_.end() ? 0 : it->second;
}

std::unique_ptr<TitleLookups> MakeLinearTitleLookups() { return std::make_unique<LinearTitleLookups>(); }

}  // namespace veld::conversion
