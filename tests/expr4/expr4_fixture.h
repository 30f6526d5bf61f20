// Shared fixture of the expression tests: the data-file fixture (quiet context, scratch folder) with
// a table holding a field of every type an expression can read, plus helpers to fill its record
// buffer and evaluate expressions against it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/code4/code4.h"
#include "engine/data4/data4.h"
#include "engine/expr4/expr4.h"
#include "engine/data4/field4.h"
#include "tests/data4/data4_fixture.h"
#include "tests/expr4/all_types.h"

// Bytes as upper-case hex pairs separated by blanks.
inline std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

class Expr4Test : public Data4Test {
 protected:
  void SetUp() override {
    Data4Test::SetUp();
    data = createAllTypes("all.dbf");
    ASSERT_NE(data, nullptr) << c4.errorCode;
    ASSERT_EQ(d4appendStart(data, 0), 0);
    ASSERT_EQ(d4blank(data), 0);
  }
  void TearDown() override {
    for (EXPR4* e : parsed_) expr4free(e);
    Data4Test::TearDown();
  }

  DATA4* createAllTypes(const std::string& name) { return expr4CreateAllTypes(&c4, path(name)); }

  FIELD4* field(const char* name) { return d4field(data, name); }
  // Writes raw bytes into a field of the current record.
  void setRaw(const char* name, const void* bytes, size_t n) {
    FIELD4* f = field(name);
    ASSERT_NE(f, nullptr) << name;
    std::memcpy(f4assignPtr(f), bytes, n);
  }
  void setText(const char* name, const char* text) { ASSERT_EQ(f4assign(field(name), text), 0) << name; }
  void setLong(const char* name, long v) { ASSERT_EQ(f4assignLong(field(name), v), 0) << name; }
  void setDouble(const char* name, double v) { ASSERT_EQ(f4assignDouble(field(name), v), 0) << name; }

  // Parses with the test owning the result; null when the parse fails.
  EXPR4* parse(const char* text, DATA4* on = nullptr, TAG4* tag = nullptr) {
    EXPR4* e = nullptr;
    lastCode = expr4parseLow(on != nullptr ? on : data, text, tag, &e);
    if (e != nullptr) parsed_.push_back(e);
    return e;
  }
  // The result of an expression as the evaluation gives it (length returned, bytes through the
  // pointer), or "<code>" when parsing or evaluating fails.
  std::string result(const char* text, int (*evaluation)(EXPR4*, char**)) {
    EXPR4* e = parse(text);
    if (e == nullptr) return "<" + std::to_string(lastCode) + ">";
    char* v = nullptr;
    const int len = evaluation(e, &v);
    if (len < 0) return "<" + std::to_string(len) + ">";
    return std::string(v, static_cast<size_t>(len));
  }
  std::string raw(const char* text) { return result(text, expr4vary); }
  std::string str(const char* text) { return result(text, expr4str); }
  double number(const char* text) {
    EXPR4* e = parse(text);
    double v = -12345;
    if (e != nullptr) {
      EXPECT_EQ(expr4double(e, &v), 0) << text;
    }
    return v;
  }
  std::string key(const char* text) {
    EXPR4* e = parse(text);
    if (e == nullptr) return "<" + std::to_string(lastCode) + ">";
    EXPR4KEYINFO info;
    if (expr4keyInfo(e, &info) != 0) return "<info>";
    char* k = nullptr;
    const int len = expr4keyWith(e, &k, &info);
    if (len < 0) return "<" + std::to_string(len) + ">";
    return std::string(k, static_cast<size_t>(len));
  }
  DATA4* data = nullptr;
  int lastCode = 0;

 private:
  std::vector<EXPR4*> parsed_;
};
