// Keywords (in record order, with their parents) and keyword images (in record order).
#include <set>
#include <unordered_set>

#include "tools/veld-j2cb/compare.h"

namespace veld::j2cb {

void Comparison::Keywords() {
  std::unordered_set<std::u16string> titles;  // whole titles added so far
  size_t next = 0;                            // the new keyword the next added one must match
  for (const OldKeyword& o : old_.keywords) {
    const std::u16string title = Decode(o.title);
    // A non-empty title the new catalog already stores exactly is refused as a duplicate.
    if (!title.empty() && StoredText(title) == title && titles.count(title) > 0) continue;
    const int32_t parent = TargetKeyword(o.parentKeywordID);
    if (next >= now_.keywords.size()) {
      Differ("old keyword " + std::to_string(o.keywordID) + " \"" + Printable(title) + "\": not in the new catalog");
      continue;
    }
    const NewKeyword& n = now_.keywords[next++];
    const std::string what = "keyword " + std::to_string(n.keywordID) + " (old keyword " +
                             std::to_string(o.keywordID) + ")";
    Field(what, "title", StoredText(title), n.title);
    Field(what, "descript", StoredText(Decode(o.description)), n.descript);
    Field(what, "parent_KID", parent, n.parent_KID);
    titles.insert(title);
    auto [it, added] = keywordTitles_.emplace(n.title, n.keywordID);
    if (!added && n.keywordID < it->second) it->second = n.keywordID;
  }
  for (; next < now_.keywords.size(); ++next)
    Differ("new keyword " + std::to_string(now_.keywords[next].keywordID) + ": not in the old catalog");
}

void Comparison::KeywordImages() {
  std::vector<NewKeywordImage> expected;
  std::set<std::pair<int32_t, int32_t>> pairs;
  for (const OldKeywordImage& o : old_.keywordImages) {
    const NewKeywordImage row{TargetKeyword(o.keywordID), TargetImage(o.imageID)};
    if (pairs.emplace(row.keywordID, row.imageID).second) expected.push_back(row);
  }
  if (expected.size() != now_.keywordImages.size())
    Differ("keywordImagesTable: " + std::to_string(now_.keywordImages.size()) + " rows, expected " +
           std::to_string(expected.size()));
  for (size_t i = 0; i < expected.size() && i < now_.keywordImages.size(); ++i) {
    const std::string what = "keyword image " + std::to_string(i + 1);
    Field(what, "keywordID", expected[i].keywordID, now_.keywordImages[i].keywordID);
    Field(what, "imageID", expected[i].imageID, now_.keywordImages[i].imageID);
  }
}

}  // namespace veld::j2cb
