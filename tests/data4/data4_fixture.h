// Shared fixture of the data-file tests: a context with errors kept quiet, a scratch folder removed
// afterwards, file helpers, and a one-call way to create a table from a compact field list.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "engine/code4/code4.h"
#include "engine/data4/data4.h"
#include "engine/data4/field4.h"
#include "engine/memo4/memo4.h"
#include "tests/support/scratch_dir.h"

using Bytes = std::vector<unsigned char>;

struct FieldDef {
  const char* name;
  char type;
  unsigned short len = 0;
  unsigned short dec = 0;
  unsigned short nulls = 0;
};

// Test-name generator for parameter structs with a `what` text.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    std::string name = info.param.what;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
  }
};

class Data4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("data4");
    ASSERT_FALSE(scratch_->path().empty());
    c4.noThreads = 1;
    ASSERT_EQ(code4init(&c4), 0);
    c4.errOff = 1;
    c4.log = 0;
  }
  void TearDown() override {
    if (c4.initialised) code4initUndo(&c4);
    scratch_.reset();
  }

  std::string path(const std::string& name) const { return scratch_->file(name); }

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
  static uint32_t be32(const Bytes& b, size_t at) {
    return (static_cast<uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
  }

  // Creates (and leaves open) a table in the given style.
  DATA4* create(const std::string& name, std::initializer_list<FieldDef> defs, short compatibility = 30) {
    std::vector<std::string> names;
    std::vector<FIELD4INFO> info;
    for (const FieldDef& s : defs) names.emplace_back(s.name);
    size_t i = 0;
    for (const FieldDef& s : defs) {
      info.push_back(FIELD4INFO{names[i++].data(), static_cast<short>(s.type), s.len, s.dec, s.nulls});
    }
    info.push_back(FIELD4INFO{nullptr, 0, 0, 0, 0});
    c4.compatibility = compatibility;
    return d4create(&c4, path(name).c_str(), info.data(), nullptr);
  }

  // Clears a pending error and returns it.
  int takeError() {
    const int code = c4.errorCode;
    error4set(&c4, 0);
    return code;
  }

  CODE4 c4{};
  std::optional<veld::test::ScratchDir> scratch_;
};
