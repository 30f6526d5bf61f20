// A tokenizer and a fixed-shape matcher for the two queries of the conversion.
#include "conversion/source_catalog/query.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "conversion/source_catalog/table_data.h"

namespace veld::source {
namespace {

// A kWord is a bare identifier or keyword, and a kName is a bracketed name without its brackets. A
// kNumber is digits with an optional leading minus, and a kSymbol is one of * = ;.
struct Token {
  enum Kind { kWord, kName, kNumber, kSymbol } kind;
  std::string text;
};

// Returns false on any other character, on an unclosed "[", and on an empty "[]".
bool Tokenize(const std::string& sql, std::vector<Token>* tokens) {
  for (size_t i = 0; i < sql.size();) {
    const unsigned char c = sql[i];
    if (std::isspace(c)) {
      ++i;
    } else if (c == '[') {
      // A bracketed name runs to the first "]", so it may hold spaces but never "]".
      const size_t close = sql.find(']', i + 1);
      if (close == std::string::npos || close == i + 1) return false;
      tokens->push_back({Token::kName, sql.substr(i + 1, close - i - 1)});
      i = close + 1;
    } else if (std::isalpha(c) || c == '_') {
      size_t j = i;
      while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_')) ++j;
      tokens->push_back({Token::kWord, sql.substr(i, j - i)});
      i = j;
    } else if (std::isdigit(c) || (c == '-' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      size_t j = i + 1;
      while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
      tokens->push_back({Token::kNumber, sql.substr(i, j - i)});
      i = j;
    } else if (c == '*' || c == '=' || c == ';') {
      tokens->push_back({Token::kSymbol, std::string(1, char(c))});
      ++i;
    } else {
      return false;
    }
  }
  // Only the last ";" is dropped; one anywhere else stays a symbol that no shape accepts.
  if (!tokens->empty() && tokens->back().text == ";" && tokens->back().kind == Token::kSymbol) tokens->pop_back();
  return true;
}

// Each probe advances the cursor only when it succeeds, so a failed probe such as the optional
// WHERE leaves the position unchanged. It holds the token vector by reference, so that vector must
// outlive it.
class Matcher {
 public:
  explicit Matcher(const std::vector<Token>& tokens) : tokens_(tokens) {}
  bool Keyword(const char* word) {
    if (at_ >= tokens_.size() || tokens_[at_].kind != Token::kWord || !NamesEqual(tokens_[at_].text, word))
      return false;
    ++at_;
    return true;
  }
  bool Symbol(char symbol) {
    if (at_ >= tokens_.size() || tokens_[at_].kind != Token::kSymbol || tokens_[at_].text[0] != symbol) return false;
    ++at_;
    return true;
  }
  bool Name(std::string* name) {
    // Both bare and bracketed names are accepted in every name position.
    if (at_ >= tokens_.size() || (tokens_[at_].kind != Token::kWord && tokens_[at_].kind != Token::kName))
      return false;
    *name = tokens_[at_++].text;
    return true;
  }
  bool Integer(int32_t* value) {
    if (at_ >= tokens_.size() || tokens_[at_].kind != Token::kNumber) return false;
    // strtoll reports overflow only through errno, so errno is cleared first. The range check then
    // rejects values such as 3000000000 that fit long long but not int32_t.
    errno = 0;
    const long long v = std::strtoll(tokens_[at_].text.c_str(), nullptr, 10);
    if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    *value = int32_t(v);
    ++at_;
    return true;
  }
  bool AtEnd() const { return at_ == tokens_.size(); }

 private:
  const std::vector<Token>& tokens_;
  size_t at_ = 0;
};

}  // namespace

bool ParseQuery(const std::string& sql, QueryShape* query) {
  std::vector<Token> tokens;
  if (!Tokenize(sql, &tokens)) return false;
  Matcher m(tokens);
  // The result is parsed into a local and copied to *query only on a full match, so a rejected
  // statement leaves *query untouched.
  QueryShape q;
  if (!m.Keyword("SELECT") || !m.Symbol('*') || !m.Keyword("FROM") || !m.Name(&q.table)) return false;
  if (m.Keyword("WHERE")) {
    q.hasFilter = true;
    if (!m.Name(&q.filterColumn) || !m.Symbol('=') || !m.Integer(&q.filterValue)) return false;
  }
  // AtEnd rejects any token left after the ORDER BY column.
  if (!m.Keyword("ORDER") || !m.Keyword("BY") || !m.Name(&q.orderColumn) || !m.AtEnd()) return false;
  *query = q;
  return true;
}

}  // namespace veld::source
