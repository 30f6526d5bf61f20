// Passes 5 and 6: keywords with their parents, then keyword images; MapKeywordID finds the target
// keyword of a source keyword by its title.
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
  SourceTable lookup = OpenSourceTable(*sourceDatabase_, "keywordTable");
  lookup->SetCurrentIndex("keywordIDIndex");
  lookups_->StartKeywordSearch(*imageDatabase_);
  KeywordValues keyword;
  for (; !keywords->IsEOF(); keywords->MoveNext()) {
    keyword.title = Decode(keywords.Text("title"));
    position_.text = keyword.title;
    keyword.description = Decode(keywords.Text("description"));
    // A parent stored after its child is not in the target yet: the child gets parent 0.
    keyword.parentID = MapKeywordID(lookup, keywords.Long("parentKeywordID"));
    // A title the new catalog already holds is refused; references to it by title find the
    // keyword already there.
    int32_t added = 0;
    if (AddOnce([&] { added = imageDatabase_->AddKeyword(keyword); }, ConversionStats::kKeywords))
      lookups_->KeywordAdded(*imageDatabase_, added);
  }
  lookup->Close();
  keywords->Close();
}

void ConvertJ2CB::ConvertKeywordImages() {
  SourceTable keywordImages = OpenSourceTable(*sourceDatabase_, "keywordImagesTable");
  SourceTable lookup = OpenSourceTable(*sourceDatabase_, "keywordTable");
  lookup->SetCurrentIndex("keywordIDIndex");
  // Neither the source keywords nor the target's change during this pass, so each source keyword
  // is mapped once (a catalog has thousands of keywords and hundreds of thousands of rows here).
  // Source IDs are small numbers in practice: those are remembered in a table indexed by ID.
  constexpr int32_t kIndexedBelow = 1 << 20;
  constexpr int32_t kNotMapped = std::numeric_limits<int32_t>::min();
  std::vector<int32_t> indexed;
  std::unordered_map<int32_t, int32_t> others;
  auto mapOnce = [&](int32_t sourceKeyword) {
    if (sourceKeyword >= 0 && sourceKeyword < kIndexedBelow) {
      if (static_cast<size_t>(sourceKeyword) >= indexed.size()) indexed.resize(sourceKeyword + size_t{1}, kNotMapped);
      int32_t& slot = indexed[static_cast<size_t>(sourceKeyword)];
      if (slot == kNotMapped) slot = MapKeywordID(lookup, sourceKeyword);
      return slot;
    }
    auto found = others.find(sourceKeyword);
    if (found == others.end()) found = others.emplace(sourceKeyword, MapKeywordID(lookup, sourceKeyword)).first;
    return found->second;
  };
  for (; !keywordImages->IsEOF(); keywordImages->MoveNext()) {
    const int32_t sourceKeyword = keywordImages.Long("keywordID");
    position_.sourceID = sourceKeyword;
    const int32_t keyword = mapOnce(sourceKeyword);
    const int32_t image = MapImageID(keywordImages.Long("imageID"));
    AddOnce([&] { imageDatabase_->AddKeywordImage(keyword, image); }, ConversionStats::kKeywordImages);
  }
  lookup->Close();
  keywordImages->Close();
}

}  // namespace veld::conversion
