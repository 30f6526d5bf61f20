// Recursive-descent JSON parsing with a depth limit, \u escapes (surrogate pairs joined) encoded
// back to UTF-8.
#include "tools/veld-mkcatalog/json_value.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace veld::mkcatalog {
namespace {

// Counts nested arrays and objects. The top-level value is depth 0, so a 66th nesting level fails.
constexpr int kMaxDepth = 64;

// Holds a reference to the text, which must outlive the parser. ParseJson keeps it alive for the
// whole parse.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  JsonValue Document() {
    JsonValue v = Value(0);
    Space();
    // After the top value, only the four whitespace characters may remain.
    if (at_ != s_.size()) Fail("trailing characters");
    return v;
  }

 private:
  // at_ is the offset where parsing stopped, which may lie inside the faulty token.
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at byte " + std::to_string(at_));
  }
  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }
  // Skips whitespace first, so callers need not, and consumes the character only if it matches.
  bool Take(char c) {
    Space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("'") + c + "' expected");
  }
  // Compares at the current offset without skipping whitespace; Value has already skipped it.
  bool Word(const char* w) {
    const std::string word(w);
    if (s_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }

  JsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail("nesting too deep");
    Space();
    if (at_ >= s_.size()) Fail("value expected");
    JsonValue v;
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      v.kind = JsonValue::kObject;
      // Handles an empty object. Otherwise keys are read one per member, duplicates are kept, and
      // members stay in document order.
      if (Take('}')) return v;
      do {
        Space();
        std::string key = String();
        Expect(':');
        v.members.emplace_back(std::move(key), Value(depth + 1));
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      v.kind = JsonValue::kArray;
      if (Take(']')) return v;
      do v.items.push_back(Value(depth + 1));
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.kind = JsonValue::kString;
      v.string = String();
    } else if (Word("true") || Word("false")) {
      v.kind = JsonValue::kBool;
      v.boolean = c == 't';
    } else if (Word("null")) {
      v.kind = JsonValue::kNull;
    } else {
      // Anything else is tried as a number. Input with no number characters, such as "x", fails
      // there as "value expected".
      Number(&v);
    }
    return v;
  }

  void Number(JsonValue* v) {
    const size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    bool integer = true;
    // Collects a loose run of number characters and leaves validation to strtod. "1-2" is
    // collected whole, then fails as a bad number.
    while (at_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '.' ||
                               s_[at_] == 'e' || s_[at_] == 'E' || s_[at_] == '+' || s_[at_] == '-')) {
      if (!std::isdigit(static_cast<unsigned char>(s_[at_]))) integer = false;
      ++at_;
    }
    const std::string text = s_.substr(start, at_ - start);
    if (text.empty() || text == "-") Fail("value expected");
    char* end = nullptr;
    v->kind = JsonValue::kNumber;
    v->number = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) Fail("bad number");
    // Only text of digits with an optional leading minus also gets an int64.
    // "20000000000000000000" overflows strtoll, sets ERANGE and leaves isInteger false, while
    // number still holds the double.
    if (integer) {
      errno = 0;
      v->integer = std::strtoll(text.c_str(), nullptr, 10);
      v->isInteger = errno == 0;
    }
  }

  // Reads exactly four hex digits in either case and advances past them.
  unsigned Hex4() {
    if (at_ + 4 > s_.size()) Fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[at_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= unsigned(h - '0');
      else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
      else Fail("bad \\u escape");
    }
    return v;
  }

  // Standard UTF-8 encoding, 1 to 4 bytes by range. For example, 0x1F600 becomes four bytes
  // starting with 0xF0.
  static void Utf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
      out->push_back(char(cp));
    } else if (cp < 0x800) {
      out->push_back(char(0xC0 | cp >> 6));
      out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(char(0xE0 | cp >> 12));
      out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(char(0xF0 | cp >> 18));
      out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(char(0x80 | (cp & 0x3F)));
    }
  }

  // Unescaped bytes, multi-byte UTF-8 included, are copied through unchanged.
  std::string String() {
    if (at_ >= s_.size() || s_[at_] != '"') Fail("string expected");
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= s_.size()) Fail("unterminated string");
      const char c = s_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= s_.size()) Fail("unterminated string");
      const char e = s_[at_++];
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'u': {
          uint32_t cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(at_, 2, "\\u") == 0) {
            at_ += 2;
            const uint32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("unpaired surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            Fail("unpaired surrogate");
          }
          Utf8(cp, &out);
          break;
        }
        default: out.push_back(e);
      }
    }
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

JsonValue ParseJson(const std::string& text) { return Parser(text).Document(); }

}  // namespace veld::mkcatalog
