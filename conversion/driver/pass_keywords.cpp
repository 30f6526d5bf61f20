// Passes 5 and 6: keywords with their parents, then keyword images. A source keyword maps to the
// target keyword made from its row (or, for a title the new catalog already holds, to the keyword
// holding it); parents stored after their child are set in a second sweep once every keyword is
// written. MapKeywordID finds the target keyword by title, as the passes were first written.
#include <limits>
#include <unordered_map>
#include <vector>

#include "conversion/driver/driver.h"

namespace veld::conversion {

int32_t ConvertJ2CB::MapKeywordID(const SourceTable& keywordLookup, int32_t sourceKeywordID) {
  if (!keywordLookup->Seek("=", sourceKeywordID)) return 0;
  return lookups_->FindKeyword(*imageDatabase_, Decode(keywordLookup.Text("title")));
}

void ConvertJ2CB::ConvertKeywords() {
  SourceTable keywords = OpenSourceTable(*sourceDatabase_, "keywordTable");
  SourceTable lookup;
  if (byTitle_) {
    lookup = OpenSourceTable(*sourceDatabase_, "keywordTable");
    lookup->SetCurrentIndex("keywordIDIndex");
  }
  lookups_->StartKeywordSearch(*imageDatabase_);
  keywordBySource_.clear();
  pendingParents_.clear();
  KeywordValues keyword;
  for (; !keywords->IsEOF(); keywords->MoveNext()) {
    const int32_t sourceKeyword = keywords.Long("keywordID");
    position_.sourceID = sourceKeyword;
    keyword.title = DecodeNoted(keywords.Text("title"), "keywordTable", sourceKeyword, "title");
    position_.text = keyword.title;
    keyword.description = DecodeNoted(keywords.Text("description"), "keywordTable", sourceKeyword, "description");
    const int32_t sourceParent = keywords.Long("parentKeywordID");
    bool parentLater = false;
    if (byTitle_) {
      // A parent stored after its child is not in the target yet: the child gets parent 0.
      keyword.parentID = MapKeywordID(lookup, sourceParent);
    } else {
      const auto parent = keywordBySource_.find(sourceParent);
      keyword.parentID = parent == keywordBySource_.end() ? 0 : parent->second;
      parentLater = sourceParent != 0 && parent == keywordBySource_.end();
    }
    // A title the new catalog already holds is refused; the source row maps to the keyword there.
    int32_t added = 0;
    if (AddOnce([&] { added = imageDatabase_->AddKeyword(keyword); }, ConversionStats::kKeywords)) {
      lookups_->KeywordAdded(*imageDatabase_, added);
      if (parentLater) pendingParents_.push_back({added, sourceKeyword, sourceParent});
    } else {
      added = lookups_->FindKeyword(*imageDatabase_, keyword.title);
      NoteMerged(ConversionReport::kDuplicateMerged, "keywordTable", sourceKeyword, "title", keyword.title);
    }
    keywordBySource_.emplace(sourceKeyword, added);
  }
  if (lookup) lookup->Close();
  keywords->Close();
  if (!byTitle_) ResolveParents();
}

void ConvertJ2CB::ResolveParents() {
  for (const PendingParent& p : pendingParents_) {
    const auto parent = keywordBySource_.find(p.sourceParent);
    if (parent == keywordBySource_.end() || parent->second == 0) {
      NoteMissing("keywordTable", p.sourceKeyword, "parentKeywordID", p.sourceParent);
      continue;
    }
    position_.sourceID = p.sourceKeyword;
    imageDatabase_->SetKeywordParent(p.keyword, parent->second);
  }
  pendingParents_.clear();
}

void ConvertJ2CB::ConvertKeywordImages() {
  SourceTable keywordImages = OpenSourceTable(*sourceDatabase_, "keywordImagesTable");
  SourceTable lookup;
  if (byTitle_) {
    lookup = OpenSourceTable(*sourceDatabase_, "keywordTable");
    lookup->SetCurrentIndex("keywordIDIndex");
  }
  // Neither the source keywords nor the target's change during this pass, so each source keyword
  // is mapped once (a catalog has thousands of keywords and hundreds of thousands of rows here).
  // Source IDs are small numbers in practice: those are remembered in a table indexed by ID.
  constexpr int32_t kIndexedBelow = 1 << 20;
  constexpr int32_t kNotMapped = std::numeric_limits<int32_t>::min();
  std::vector<int32_t> indexed;
  std::unordered_map<int32_t, int32_t> others;
  auto map = [&](int32_t sourceKeyword) {
    if (byTitle_) return MapKeywordID(lookup, sourceKeyword);
    const auto found = keywordBySource_.find(sourceKeyword);
    return found == keywordBySource_.end() ? 0 : found->second;
  };
  auto mapOnce = [&](int32_t sourceKeyword) {
    if (sourceKeyword >= 0 && sourceKeyword < kIndexedBelow) {
      if (static_cast<size_t>(sourceKeyword) >= indexed.size()) indexed.resize(sourceKeyword + size_t{1}, kNotMapped);
      int32_t& slot = indexed[static_cast<size_t>(sourceKeyword)];
      if (slot == kNotMapped) slot = map(sourceKeyword);
      return slot;
    }
    auto found = others.find(sourceKeyword);
    if (found == others.end()) found = others.emplace(sourceKeyword, map(sourceKeyword)).first;
    return found->second;
  };
  for (; !keywordImages->IsEOF(); keywordImages->MoveNext()) {
    const int32_t sourceKeyword = keywordImages.Long("keywordID");
    position_.sourceID = sourceKeyword;
    const int32_t keyword = mapOnce(sourceKeyword);
    if (keyword == 0) NoteMissing("keywordImagesTable", sourceKeyword, "keywordID", sourceKeyword);
    const int32_t sourceImage = keywordImages.Long("imageID");
    const int32_t image = MapImageID(sourceImage);
    if (image == 0) NoteMissing("keywordImagesTable", sourceKeyword, "imageID", sourceImage);
    if (!AddOnce([&] { imageDatabase_->AddKeywordImage(keyword, image); }, ConversionStats::kKeywordImages))
      NoteMerged(ConversionReport::kDuplicateMerged, "keywordImagesTable", sourceKeyword, "imageID",
                 Number(sourceImage));
  }
  if (lookup) lookup->Close();
  keywordImages->Close();
}

}  // namespace veld::conversion
