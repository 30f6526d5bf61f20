// Keywords (in record order, with their parents) and keyword images (in record order). The new
// keywords are the source keywords in stored order, less those refused as a title the new catalog
// already held, which map to the keyword holding it.
#include <set>
#include <unordered_map>

#include "imagedb/hash.h"
#include "tools/veld-j2cb/compare.h"

namespace veld::j2cb {

using Kind = conversion::ConversionReport::Kind;

void Comparison::Keywords() {
  std::unordered_map<std::u16string, int32_t> stored;  // stored title -> the keyword holding it
  std::vector<std::pair<const OldKeyword*, const NewKeyword*>> made;
  size_t next = 0;  // the new keyword the next added one must match
  for (const OldKeyword& o : old_.keywords) {
    const std::u16string title = Decode(o.title);
    // A non-empty title that a stored one equals exactly is refused: the row maps to that keyword.
    const auto held = title.empty() || title.size() > 260 ? stored.end() : stored.find(title);
    if (held != stored.end()) {
      keywordTargets_.emplace(o.keywordID, held->second);
      if (!Listed(Kind::kDuplicateMerged, "keywordTable", o.keywordID, "title"))
        Differ("old keyword " + std::to_string(o.keywordID) + " \"" + Printable(title) +
               "\": merged with a keyword of the same title, which the report does not list");
      continue;
    }
    if (next >= now_.keywords.size()) {
      Differ("old keyword " + std::to_string(o.keywordID) + " \"" + Printable(title) + "\": not in the new catalog");
      continue;
    }
    const NewKeyword& n = now_.keywords[next++];
    stored.emplace(StoredText(title), n.keywordID);
    keywordTargets_.emplace(o.keywordID, n.keywordID);
    made.emplace_back(&o, &n);
  }
  for (; next < now_.keywords.size(); ++next)
    Differ("new keyword " + std::to_string(now_.keywords[next].keywordID) + ": not in the old catalog");
  // Parents once every keyword is known: a parent stored after its child is kept.
  for (const auto& [o, n] : made) {
    const std::string what = "keyword " + std::to_string(n->keywordID) + " (old keyword " +
                             std::to_string(o->keywordID) + ")";
    const std::u16string title = Decode(o->title);
    StoredField(what, "keywordTable", o->keywordID, "title", title, n->title);
    Field(what, "titleHash", int32_t(VELD_DB::NameHash(false, title)), n->titleHash);
    StoredField(what, "keywordTable", o->keywordID, "description", Decode(o->description), n->descript);
    Reference(what, "keywordTable", o->keywordID, "parentKeywordID", o->parentKeywordID,
              TargetKeyword(o->parentKeywordID), n->parent_KID);
  }
}

void Comparison::KeywordImages() {
  std::vector<NewKeywordImage> expected;
  std::vector<const OldKeywordImage*> sources;
  std::set<std::pair<int32_t, int32_t>> pairs;
  for (const OldKeywordImage& o : old_.keywordImages) {
    const NewKeywordImage row{TargetKeyword(o.keywordID), TargetImage(o.imageID)};
    if (pairs.emplace(row.keywordID, row.imageID).second) {
      expected.push_back(row);
      sources.push_back(&o);
    } else if (!Listed(Kind::kDuplicateMerged, "keywordImagesTable", o.keywordID, "imageID")) {
      Differ("old keyword " + std::to_string(o.keywordID) + ": image " + std::to_string(o.imageID) +
             " repeated, which the report does not list");
    }
  }
  if (expected.size() != now_.keywordImages.size())
    Differ("keywordImagesTable: " + std::to_string(now_.keywordImages.size()) + " rows, expected " +
           std::to_string(expected.size()));
  for (size_t i = 0; i < expected.size() && i < now_.keywordImages.size(); ++i) {
    const std::string what = "keyword image " + std::to_string(i + 1) + " (old keyword " +
                             std::to_string(sources[i]->keywordID) + ")";
    Reference(what, "keywordImagesTable", sources[i]->keywordID, "keywordID", sources[i]->keywordID,
              expected[i].keywordID, now_.keywordImages[i].keywordID);
    Reference(what, "keywordImagesTable", sources[i]->keywordID, "imageID", sources[i]->imageID,
              expected[i].imageID, now_.keywordImages[i].imageID);
  }
}

}  // namespace veld::j2cb
