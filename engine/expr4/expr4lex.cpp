// Lexical rules of the expression language: skipping, identifiers, string and numeric constants.
#include "engine/expr4/expr4lex.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only the letters of text are upper-cased, so word must already be upper case. Text ending early
// fails, because its terminating zero differs from every character of word.
bool startsWithNoCase(const char* text, const char* word) {
  for (; *word != '\0'; ++word, ++text) {
    char c = *text;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != *word) return false;
  }
  return true;
}

// A point inside a number ends it when a logical operator or a letter begins there.
bool pointEndsNumber(const char* at) {
  // For example, in "1.AND.x" the number ends before the point, and in "3.e" the letter after the
  // point ends it.
  return startsWithNoCase(at, ".AND.") || startsWithNoCase(at, ".OR.") || startsWithNoCase(at, ".NOT.") ||
         e4isLetter(at[1]);
}

}  // namespace

bool e4isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool e4isIdentChar(char c) { return e4isLetter(c) || isDigit(c) || c == '_'; }

int e4skipBlanks(const char* text, int pos) {
  while (text[pos] == ' ') ++pos;
  return pos;
}

int e4skipWhite(const char* text, int pos) {
  while (text[pos] >= 1 && text[pos] <= 32) ++pos;
  return pos;
}

int e4identifierLen(const char* text, int pos) {
  int n = 0;
  while (e4isIdentChar(text[pos + n])) ++n;
  return n;
}

// There are no escapes: the first closing delimiter ends the string, and "[" is closed by "]". For
// example, 'ab' at position 0 gives start 1, len 2 and end 4.
bool e4scanString(const char* text, int pos, E4TOKEN* token) {
  const char open = text[pos];
  const char close = open == '[' ? ']' : open;
  const char* end = std::strchr(text + pos + 1, close);
  if (end == nullptr) return false;
  token->start = pos + 1;
  token->len = static_cast<int>(end - (text + pos + 1));
  token->end = token->start + token->len + 1;
  return true;
}

bool e4scanNumber(const char* text, int pos, E4TOKEN* token) {
  // The scan starts after pos, so a leading sign or point is allowed only there. A letter directly
  // after the digits, as in "1a", rejects the token so it is read as a name.
  int i = pos + 1;
  while (isDigit(text[i]) || text[i] == '.') {
    if (text[i] == '.' && pointEndsNumber(text + i)) break;
    ++i;
  }
  if (e4isLetter(text[i])) return false;
  bool digit = false;
  for (int k = pos; k < i; ++k) digit = digit || isDigit(text[k]);
  if (!digit) return false;
  token->start = pos;
  token->len = i - pos;
  token->end = i;
  return true;
}

double e4numberValue(const char* text, const E4TOKEN& token) {
  const char* first = text + token.start;
  const char* last = first + token.len;
  bool negative = false;
  if (*first == '+' || *first == '-') {
    negative = *first == '-';
    ++first;
  }
  // A second point ends the number, as for any decimal reader.
  const char* point = static_cast<const char*>(std::memchr(first, '.', static_cast<size_t>(last - first)));
  if (point != nullptr) {
    const char* second = static_cast<const char*>(std::memchr(point + 1, '.', static_cast<size_t>(last - point - 1)));
    if (second != nullptr) last = second;
  }
  double value = 0;
  // An empty number, or a lone ".", reads as 0 once the sign is removed.
  if (first == last || (last - first == 1 && *first == '.')) return 0;
  // The fixed format accepts no exponent, so the scanned digits and one point are all that is
  // read.
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // Too large, or too small to hold: a nonzero digit before the point tells which.
    value = 0;
    for (const char* c = first; c < last && *c != '.'; ++c)
      if (*c != '0') value = HUGE_VAL;
  }
  return negative ? -value : value;
}
