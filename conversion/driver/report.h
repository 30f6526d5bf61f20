// The conversion report: every alteration the conversion makes to the user's data, by kind, each
// kind with its count and its first examples (source table, source identifier, field, value before,
// value after), and the blockers a check finds. Collected by the driver as it converts (or as it
// checks without writing); printed as a short summary and written whole as JSON.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veld::conversion {

// Text of the report: a number as UTF-16, and UTF-16 as UTF-8.
std::u16string Number(int64_t value);
std::string Utf8(const std::u16string& text);

struct Alteration {
  std::string table;
  int32_t sourceID = 0;
  std::string field;
  std::u16string before, after;
};

class ConversionReport {
 public:
  enum Kind {
    kTextCut,           // text longer than its field, stored cut to the field's width
    kApostrophe,        // ">" stored as "'"
    kMissingReference,  // a reference to a row that does not exist, written as 0 (or a row dropped)
    kNoPlace,           // rows that have no place in the new catalog
    kDuplicateMerged,   // album-image and keyword-image pairs repeated, keyword titles repeated
    kImageMerged,       // images of the same full path made one (--merge-duplicates)
    kAlbumRenamed,      // a repeated album title given a number (--merge-duplicates)
    kUnrepresentable,   // characters the code page cannot hold, stored as U+FFFD
    kKindCount
  };
  static const char* KindName(Kind kind);  // a short key, as in the JSON
  static const char* KindText(Kind kind);  // what it means, for the summary

  // Examples kept per kind; the count always counts every alteration.
  explicit ConversionReport(size_t examplesPerKind = 20) : limit_(examplesPerKind) {}

  void Add(Kind kind, const char* table, int32_t sourceID, const char* field, const std::u16string& before,
           const std::u16string& after);
  // Counts alterations of which no example is wanted any more (the caller has given enough).
  void Count(Kind kind, uint64_t n) { counts_[kind] += n; }
  bool WantsExample(Kind kind) const { return examples_[kind].size() < limit_; }
  void AddBlocker(std::string text) { blockers_.push_back(std::move(text)); }

  uint64_t count(Kind kind) const { return counts_[kind]; }
  const std::vector<Alteration>& examples(Kind kind) const { return examples_[kind]; }
  const std::vector<std::string>& blockers() const { return blockers_; }
  uint64_t total() const;
  bool empty() const { return total() == 0; }

  // One line per kind that occurred ("  12 titles cut to 260 units ..."); empty without alterations.
  std::string Summary() const;
  // The whole report: {"alterations": [{"kind", "count", "examples": [...]}...], "blockers": [...]}.
  std::string Json() const;

 private:
  size_t limit_;
  std::array<uint64_t, kKindCount> counts_{};
  std::array<std::vector<Alteration>, kKindCount> examples_;
  std::vector<std::string> blockers_;
};

}  // namespace veld::conversion
