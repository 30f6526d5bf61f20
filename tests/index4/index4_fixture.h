// Shared fixture of the index tests: a quiet context in a scratch folder, tables from compact field
// lists, tag definition lists, records appended from field values, and reading a whole tag back
// (key bytes and record numbers in order) for comparisons.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/code4.h"
#include "engine/d4keys.h"
#include "engine/data4.h"
#include "engine/field4.h"
#include "engine/i4check.h"
#include "engine/index4.h"

using Bytes = std::vector<unsigned char>;

struct FieldSpec {
  const char* name;
  char type;
  unsigned short len = 0;
  unsigned short dec = 0;
};

struct TagSpec {
  const char* name;
  const char* expr;
  const char* filter = nullptr;
  short unique = 0;
  unsigned short descending = 0;
};

// One entry of a tag as read back: key bytes and record number.
using Entry = std::pair<std::string, unsigned long>;

class Index4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "veld-index4-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    c4.noThreads = 1;
    ASSERT_EQ(code4init(&c4), 0);
    c4.errOff = 1;
    c4.log = 0;
    c4.compatibility = 30;
  }
  void TearDown() override {
    if (c4.initialised) code4initUndo(&c4);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  static Bytes readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void writeFile(const std::string& p, const Bytes& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  }
  static uint32_t le16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

  DATA4* createTable(const std::string& name, std::initializer_list<FieldSpec> specs) {
    std::vector<std::string> names;
    std::vector<FIELD4INFO> info;
    for (const FieldSpec& s : specs) names.emplace_back(s.name);
    size_t i = 0;
    for (const FieldSpec& s : specs) info.push_back(FIELD4INFO{names[i++].data(), static_cast<short>(s.type), s.len, s.dec, 0});
    info.push_back(FIELD4INFO{nullptr, 0, 0, 0, 0});
    return d4create(&c4, path(name + ".dbf").c_str(), info.data(), nullptr);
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

  // Clears a pending error and returns it.
  int takeError() { return error4set(&c4, 0); }

 public:
  // The key of an integer field: big-endian with the sign bit flipped.
  static std::string intKey(long v) {
    const uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
    std::string k(4, '\0');
    for (int i = 0; i < 4; ++i) k[i] = static_cast<char>(u >> (24 - 8 * i));
    return k;
  }

 protected:
  CODE4 c4{};
  std::filesystem::path dir_;
};
