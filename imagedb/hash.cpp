// The name hash over UTF-16 units and the case-insensitive name equality.
#include "imagedb/hash.h"

namespace VELD_DB {

uint32_t NameHash(bool lowerCase, std::u16string_view text) {
  uint32_t h = 0;
  for (char16_t c : text) h = (h << 4) + (lowerCase ? FoldCase(c) : c);
  return h % kNameHashModulus;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

}  // namespace VELD_DB
