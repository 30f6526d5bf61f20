// A small JSON reader for catalog descriptions: objects keep their member order, numbers keep
// whether they were written as integers, strings are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veld::mkcatalog {

struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  bool isInteger = false;
  int64_t integer = 0;
  std::string string;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;
};

// Parses a whole document; throws std::runtime_error naming the byte offset of the fault.
JsonValue ParseJson(const std::string& text);

}  // namespace veld::mkcatalog
