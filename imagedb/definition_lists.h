// The field and tag definition lists handed to d4create and i4create, built from a table's schema:
// names upper-cased and cut at the first blank and at 10 characters, each list ended by an entry
// whose name is null. Each list owns the text its entries point to.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "imagedb/schema.h"

namespace VELD_DB {

// A name as the list builders store it: cut at the first blank and at 10 characters, upper case.
std::string StoredName(const char* name);

class FieldList {
 public:
  explicit FieldList(std::span<const FieldDef> fields);
  FieldList(const FieldList&) = delete;
  FieldList& operator=(const FieldList&) = delete;
  const FIELD4INFO* entries() const { return entries_.data(); }

 private:
  std::deque<std::string> names_;  // stable addresses
  std::vector<FIELD4INFO> entries_;
};

class TagList {
 public:
  explicit TagList(std::span<const TagDef> tags);
  TagList(const TagList&) = delete;
  TagList& operator=(const TagList&) = delete;
  const TAG4INFO* entries() const { return entries_.data(); }

 private:
  std::deque<std::string> names_;
  std::vector<TAG4INFO> entries_;
};

}  // namespace VELD_DB
