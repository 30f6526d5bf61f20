// The in-memory new catalog's refusals and numbering.
#include "conversion/driver/memory_target.h"

namespace veld::conversion {

namespace {

constexpr size_t kTextUnits = 260;

// Only A-Z are lowered, so "IMG.JPG" and "img.jpg" collide, while letters outside that range
// compare exactly.
std::u16string Fold(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  return s;
}

// A title is refused when a stored one equals it; a stored title is cut, so a longer one never is.
bool Refused(std::unordered_set<std::u16string>& stored, const std::u16string& title) {
  // An empty title is never refused and never recorded.
  if (title.empty()) return false;
  // For example, a 300-unit title is never refused, but its first 260 units are stored, so a later
  // title equal to that cut form is refused.
  if (title.size() <= kTextUnits && stored.count(title) > 0) return true;
  stored.insert(title.substr(0, kTextUnits));
  return false;
}

}  // namespace

// The identifier advances only on success, so identifiers run 1, 2, 3 with no gaps even after
// refusals.
int32_t MemoryTarget::AddImage(const SourceImageRow& row) {
  if (!images_.emplace(Fold(row.fullPath), nextImage_).second)
    throw TargetCatalogError(20, "Duplicate image name20");
  return nextImage_++;
}

int32_t MemoryTarget::FindImageID(const std::u16string& path) {
  const auto it = images_.find(Fold(path));
  return it == images_.end() ? 0 : it->second;
}

void MemoryTarget::AddEXIF(const ExifValues& values) {
  if (!exif_.insert(values.imageID).second) throw TargetCatalogError(20, "Engine Error 20 .\\Tables 2640");
}

int32_t MemoryTarget::AddAlbum(const AlbumValues& v) {
  // Album titles are folded before the check and keyword titles below are not, so keywords are
  // refused only on an exact match.
  if (Refused(albumTitles_, Fold(v.title))) throw TargetCatalogError(20, "Duplicate album title20");
  albums_.push_back(v.title.substr(0, kTextUnits));
  // The identifier is the title's position plus one, which is the numbering IDs and Title assume.
  return int32_t(albums_.size());
}

int32_t MemoryTarget::AddKeyword(const KeywordValues& v) {
  if (Refused(keywordTitles_, v.title)) throw TargetCatalogError(20, "Engine Error 20 .\\Tables 2278");
  keywords_.push_back(v.title.substr(0, kTextUnits));
  return int32_t(keywords_.size());
}

std::vector<int32_t> MemoryTarget::IDs(const std::vector<std::u16string>& titles) {
  std::vector<int32_t> ids(titles.size());
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = int32_t(i + 1);
  return ids;
}

std::u16string MemoryTarget::Title(const std::vector<std::u16string>& titles, int32_t id) {
  return id >= 1 && size_t(id) <= titles.size() ? titles[size_t(id) - 1] : std::u16string();
}

// The first identifier fills the high 32 bits and the second the low 32 bits; for example, (3, 5)
// becomes 0x0000000300000005. The uint32_t cast keeps a negative identifier from spreading its
// sign into the high half.
void MemoryTarget::AddPair(std::unordered_set<uint64_t>& pairs, int32_t a, int32_t b) {
  if (!pairs.insert(uint64_t(uint32_t(a)) << 32 | uint32_t(b)).second)
    throw TargetCatalogError(20, "Engine Error 20 .\\Tables 2038");
}

std::unique_ptr<TargetCatalog> MakeMemoryTarget() { return std::make_unique<MemoryTarget>(); }

}  // namespace veld::conversion
