// Building the engine's definition lists from the schema tables.
#include "imagedb/definition_lists.h"

namespace VELD_DB {

// Examples: "imageID" gives "IMAGEID", "path name" gives "PATH", and longer names keep their first
// 10 characters. Only ASCII a-z are upper-cased.
std::string StoredName(const char* name) {
  std::string stored;
  for (const char* p = name; *p != '\0' && *p != ' ' && stored.size() < 10; ++p)
    stored.push_back((*p >= 'a' && *p <= 'z') ? char(*p - 32) : *p);
  return stored;
}

FieldList::FieldList(std::span<const FieldDef> fields) {
  entries_.reserve(fields.size() + 1);
  for (const FieldDef& f : fields) {
    names_.push_back(StoredName(f.name));
    // The deque keeps earlier strings where they are as more are added, so each entry's name
    // pointer stays valid.
    entries_.push_back(FIELD4INFO{names_.back().data(), short(f.type), f.len, f.dec, 0});
  }
  // The list's end, marked by a null name.
  entries_.push_back(FIELD4INFO{nullptr, 0, 0, 0, 0});
}

TagList::TagList(std::span<const TagDef> tags) {
  entries_.reserve(tags.size() + 1);
  for (const TagDef& t : tags) {
    names_.push_back(StoredName(t.name));
    entries_.push_back(TAG4INFO{names_.back().c_str(), t.expression, t.filter, t.unique, t.descending});
  }
  entries_.push_back(TAG4INFO{nullptr, nullptr, nullptr, 0, 0});
}

}  // namespace VELD_DB
