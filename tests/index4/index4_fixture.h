// Shared fixture of the index tests, on top of the data-file tests' fixture (quiet context, scratch
// folder, file helpers): tables by name, tag definition lists, records appended from field values,
// and reading a whole tag back (key bytes and record numbers in order) for comparisons.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/index4/d4keys.h"
#include "engine/index4/i4check.h"
#include "engine/index4/index4.h"
#include "tests/data4/data4_fixture.h"

struct TagSpec {
  const char* name;
  const char* expr;
  const char* filter = nullptr;
  short unique = 0;
  unsigned short descending = 0;
};

// One entry of a tag as read back: key bytes and record number.
using Entry = std::pair<std::string, unsigned long>;

class Index4Test : public Data4Test {
 protected:
  DATA4* createTable(const std::string& name, std::initializer_list<FieldDef> defs) {
    return create(name + ".dbf", defs);
  }

  static std::vector<TAG4INFO> tagList(std::initializer_list<TagSpec> specs) {
    std::vector<TAG4INFO> tags;
    for (const TagSpec& s : specs) tags.push_back(TAG4INFO{s.name, s.expr, s.filter, s.unique, s.descending});
    tags.push_back(TAG4INFO{nullptr, nullptr, nullptr, 0, 0});
    return tags;
  }

  INDEX4* createIndex(DATA4* data, const std::string& name, std::initializer_list<TagSpec> specs) {
    const std::vector<TAG4INFO> tags = tagList(specs);
    return i4create(data, path(name + ".cdx").c_str(), tags.data());
  }

  // Appends one record: fields set by name from integers (I), doubles (B) or text (C).
  struct Value {
    const char* field;
    double number = 0;
    const char* text = nullptr;
  };
  int append(DATA4* data, std::initializer_list<Value> values, bool deleted = false) {
    int rc = d4appendStart(data, 0);
    if (rc == 0) rc = d4blank(data);
    for (const Value& v : values) {
      FIELD4* f = d4field(data, v.field);
      if (!f) return -1;
      if (v.text)
        f4assign(f, v.text);
      else if (f4type(f) == 'B')
        f4assignDouble(f, v.number);
      else
        f4assignLong(f, static_cast<long>(v.number));
    }
    if (deleted) d4delete(data);
    return rc == 0 ? d4append(data) : rc;
  }

  // Every entry of a tag in ascending byte order.
  static std::vector<Entry> entries(TAG4* tag) {
    std::vector<Entry> out;
    int rc = t4first(tag);
    while (rc == 0 && tag->state == T4_ON) {
      out.emplace_back(std::string(reinterpret_cast<const char*>(t4curKey(tag)), t4keyLen(tag)), t4curRecNo(tag));
      long moved = 0;
      if (t4step(tag, 1, &moved) != 0 || moved == 0) break;
    }
    t4cursorRelease(tag);
    return out;
  }

 public:
  // The key of an integer field: big-endian with the sign bit flipped.
  static std::string intKey(long v) {
    const uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
    std::string k(4, '\0');
    for (int i = 0; i < 4; ++i) k[i] = static_cast<char>(u >> (24 - 8 * i));
    return k;
  }

};
