// The report's collection, its summary and its JSON form.
#include "conversion/driver/report.h"

#include <cstdio>

#include "platform/codepage.h"

namespace veld::conversion {

// Each decimal character, including a leading '-', is ASCII, so widening the digits one by one
// gives the same UTF-16 text; for example -42 becomes u"-42".
std::u16string Number(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Conversion goes through the platform's code-page routine with the UTF-8 code page.
std::string Utf8(const std::u16string& text) {
  std::string out;
  platform::wideToNarrow(platform::kCodePageUtf8, text, &out);
  return out;
}

namespace {

// Builds a JSON string literal. Bytes 0x80 and above pass through unchanged, so multi-byte UTF-8
// sequences stay whole; only quotes, backslashes and control characters are escaped.
std::string Quote(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

const char* ConversionReport::KindName(Kind kind) {
  // Both name and text tables are indexed by Kind, so their order must follow the enum's order
  // exactly.
  static const char* const kNames[kKindCount] = {"text-cut",      "apostrophe",       "missing-reference",
                                                 "no-place",      "duplicate-merged", "image-merged",
                                                 "album-renamed", "unrepresentable"};
  return kNames[kind];
}

const char* ConversionReport::KindText(Kind kind) {
  static const char* const kTexts[kKindCount] = {
      "texts cut to their field's width (260 units)",
      "\">\" stored as \"'\"",
      "references to rows that do not exist, written as 0 or left out",
      "rows with no place in the new catalog, left out",
      "repeated rows merged (album images, keyword images, keyword titles)",
      "images of the same path merged into the first",
      "repeated album titles numbered",
      "characters the code page cannot hold, stored as U+FFFD"};
  return kTexts[kind];
}

void ConversionReport::Add(Kind kind, const char* table, int32_t sourceID, const char* field,
                           const std::u16string& before, const std::u16string& after) {
  ++counts_[kind];
  // The count grows on every call, but an example is kept only while fewer than limit_ are stored;
  // with the default 20, the 21st alteration of a kind is counted and not kept.
  if (examples_[kind].size() < limit_) examples_[kind].push_back({table, sourceID, field, before, after});
}

uint64_t ConversionReport::total() const {
  uint64_t n = 0;
  for (const uint64_t c : counts_) n += c;
  return n;
}

std::string ConversionReport::Summary() const {
  std::string out;
  for (int k = 0; k < kKindCount; ++k) {
    if (counts_[k] == 0) continue;
    char line[160];
    // The count is right-aligned in ten columns; snprintf cuts any line longer than 159
    // characters.
    std::snprintf(line, sizeof line, "%10llu %s\n", static_cast<unsigned long long>(counts_[k]),
                  KindText(Kind(k)));
    out += line;
  }
  return out;
}

std::string ConversionReport::Json() const {
  // Kinds with a zero count are left out; the first-flags choose between a newline and a
  // comma-newline, so an empty list prints as "[]".
  std::string out = "{\n  \"alterations\": [";
  bool firstKind = true;
  for (int k = 0; k < kKindCount; ++k) {
    if (counts_[k] == 0) continue;
    out += firstKind ? "\n" : ",\n";
    firstKind = false;
    out += "    {\"kind\": " + Quote(KindName(Kind(k))) + ", \"count\": " + std::to_string(counts_[k]) +
           ", \"examples\": [";
    bool firstExample = true;
    for (const Alteration& a : examples_[k]) {
      out += firstExample ? "\n" : ",\n";
      firstExample = false;
      out += "      {\"table\": " + Quote(a.table) + ", \"sourceID\": " + std::to_string(a.sourceID) +
             ", \"field\": " + Quote(a.field) + ", \"before\": " + Quote(Utf8(a.before)) +
             ", \"after\": " + Quote(Utf8(a.after)) + "}";
    }
    out += firstExample ? "]}" : "\n    ]}";
  }
  // Closes the alterations array according to whether any kind was written, then opens the
  // blockers array.
  out += firstKind ? "],\n  \"blockers\": [" : "\n  ],\n  \"blockers\": [";
  for (size_t i = 0; i < blockers_.size(); ++i) out += (i == 0 ? "\n    " : ",\n    ") + Quote(blockers_[i]);
  out += blockers_.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace veld::conversion
