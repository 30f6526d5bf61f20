// Field values to and from text for veld-table's append and dump.
#include "tools/veld-table/field_text.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "platform/codepage.h"
#include "tools/veld-table/tool_context.h"

namespace {

// errno is reset so that a strtoll overflow can be seen. Empty text, trailing characters and
// values outside [low, high] are refused. For 'Q', "40000" converts cleanly but fails the 32767
// bound.
bool parseInteger(const std::string& text, long long low, long long high, long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno || *end || v < low || v > high) return false;
  *out = static_cast<long>(v);
  return true;
}

bool parseDecimal(const std::string& text, double* out) {
  // The character filter refuses forms strtod would accept, such as "inf", "nan" and leading
  // spaces. isfinite and errno refuse overflow such as "1e999".
  if (text.empty() || text.find_first_not_of("+-0123456789.eE") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return !errno && !*end && std::isfinite(*out);
}

bool isMemo(const FIELD4* f) { return f->memo != nullptr; }
bool binaryMemo(const FIELD4* f) { return isMemo(f) && f->binary == 1; }

// Drops leading spaces, and trailing spaces and NUL bytes, so "  ab \0" becomes "ab".
std::string trimmed(const char* p, size_t n) {
  size_t start = 0;
  while (start < n && p[start] == ' ') ++start;
  while (n > start && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  return std::string(p + start, n - start);
}

// Reads the bytes as little-endian UTF-16 units; an odd last byte is dropped.
std::string wideText(const char* bytes, size_t n) {
  std::u16string units;
  for (size_t i = 0; i + 1 < n; i += 2) {
    const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8));
    units.push_back(u);
  }
  return toolUtf16ToUtf8(units.data(), units.size());
}

// Tries 15 significant digits and falls back to 17 when the text does not read back as the same
// double. 0.5 prints "0.5", while 0.1 + 0.2 needs 17 digits: "0.30000000000000004". A non-finite
// value gives empty text.
std::string numberText(double v) {
  if (!std::isfinite(v)) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  if (std::strtod(text, nullptr) != v) std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

int assignTime(FIELD4* field, const std::string& text, std::string* problem) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  char tail;
  // The trailing %c matches only when something follows, so a count of exactly 3 (or 6) means
  // nothing trails the parsed fields; the size test fixes the length.
  const bool dateOnly = text.size() == 8 && std::sscanf(text.c_str(), "%4d%2d%2d%c", &y, &mo, &d, &tail) == 3;
  const bool full = text.size() == 16 && std::sscanf(text.c_str(), "%4d%2d%2d%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6;
  const long day = (dateOnly || full) ? date4yymmddToJulian(y, mo, d) : -1;
  if (day <= 0 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) {
    *problem = "not CCYYMMDD or CCYYMMDDhh:mm:ss";
    return 1;
  }
  char* p = f4assignPtr(field);
  if (!p) return -1;
  // Stored as a 4-byte little-endian day number, then milliseconds since midnight. 01:02:03 gives
  // (3600 + 120 + 3) * 1000 = 3723000.
  x4put32le(p, static_cast<uint32_t>(day));
  x4put32le(p + 4, static_cast<uint32_t>((h * 3600 + mi * 60 + s) * 1000));
  return 0;
}

}  // namespace

// Returns 0 when stored, a positive code with *problem set when the text does not suit the field,
// and otherwise what the engine assign call returns. Memo fields take any text.
int fieldFromText(FIELD4* field, const std::string& text, std::string* problem, const MemoText& memo) {
  if (isMemo(field)) {
    // A binary memo stores the text bytes unchanged.
    if (binaryMemo(field)) return f4memoAssignN(field, text.data(), static_cast<unsigned>(text.size()));
    const std::u16string wide = toolUtf8ToUtf16(text);
    // UTF-16 memos store two bytes per unit, as the units lie in memory. Otherwise the text is
    // converted to the memo's code page.
    if (memo.utf16)
      return f4memoAssignN(field, reinterpret_cast<const char*>(wide.data()), static_cast<unsigned>(wide.size() * 2));
    std::string narrow;
    veld::platform::wideToNarrow(memo.codePage, wide, &narrow);
    return f4memoAssignN(field, narrow.data(), static_cast<unsigned>(narrow.size()));
  }
  // Empty text blanks any non-memo field before any type check.
  if (text.empty()) return f4blank(field);
  long integer = 0;
  double decimal = 0;
  switch (field->type) {
    case 'I': case 'P':
      // 'I' and 'P' take the 32-bit signed range, 'Q' the 16-bit signed range and 'R' 0 to 65535.
      if (!parseInteger(text, INT32_MIN, INT32_MAX, &integer)) break;
      return f4assignLong(field, integer);
    case 'Q':
      if (!parseInteger(text, INT16_MIN, INT16_MAX, &integer)) break;
      return f4assignLong(field, integer);
    case 'R':
      if (!parseInteger(text, 0, UINT16_MAX, &integer)) break;
      return f4assignLong(field, integer);
    case 'B':
      if (!parseDecimal(text, &decimal)) break;
      return f4assignDouble(field, decimal);
    case 'N': case 'F': {
      if (!parseDecimal(text, &decimal)) break;
      char scratch[300];
      // c4dtoa45 formats the value as a trial at the field's width and decimals, and a nonzero
      // result means it does not fit, for example 12345 in N(4,0). Widths of 300 or more are
      // refused outright because scratch is too small.
      if (field->len >= sizeof scratch || c4dtoa45(decimal, scratch, field->len, field->dec) != 0) {
        *problem = "does not fit in " + std::to_string(field->len) + " characters";
        return 1;
      }
      return f4assignDouble(field, decimal);
    }
    case 'Y':
      if (!parseDecimal(text, &decimal)) break;
      // parseDecimal only checks the text; the text itself goes to f4assignCurrency, so its digits
      // are not passed through a double.
      return f4assignCurrency(field, text.c_str());
    case 'D':
      if (text.size() != 8 || date4long(text.c_str()) <= 0) {
        *problem = "not a CCYYMMDD date";
        return 1;
      }
      return f4assign(field, text.c_str());
    case 'L':
      if (text != "T" && text != "F" && text != "t" && text != "f") {
        *problem = "not T or F";
        return 1;
      }
      return f4assign(field, text.c_str());
    case 'T': return assignTime(field, text, problem);
    case 'C':
      // The limit is in bytes of UTF-8 text, not in characters.
      if (text.size() > field->len) {
        *problem = "longer than " + std::to_string(field->len) + " bytes";
        return 1;
      }
      return f4assignN(field, text.data(), static_cast<unsigned>(text.size()));
    case 'W': case 'O': {
      const std::u16string wide = toolUtf8ToUtf16(text);
      // 'W' uses the whole field in 2-byte units. 'O' keeps its last two bytes for the unit count
      // that fieldToText reads back. A length of 20 holds 10 units for 'W' and 9 for 'O'.
      const size_t room = field->type == 'W' ? field->len / 2u : (field->len - 2u) / 2u;
      if (wide.size() > room) {
        *problem = "longer than " + std::to_string(room) + " UTF-16 units";
        return 1;
      }
      return f4assignWideN(field, wide.data(), static_cast<unsigned>(wide.size()));
    }
    default:
      *problem = std::string("fields of type ") + field->type + " take no text";
      return 1;
  }
  *problem = "not a number of the field's range";
  return 1;
}

std::string fieldToText(FIELD4* field, const MemoText& memo) {
  if (isMemo(field)) {
    const char* p = f4memoPtr(field);
    const size_t n = f4memoLen(field);
    if (binaryMemo(field)) return std::string(p, n);
    if (memo.utf16) return wideText(p, n);
    std::u16string wide;
    veld::platform::narrowToWide(memo.codePage, std::string(p, n), &wide);
    return toolUtf16ToUtf8(wide.data(), wide.size());
  }
  const char* p = f4ptr(field);
  switch (field->type) {
    case 'I': case 'P': case 'Q': case 'R': return std::to_string(f4long(field));
    case 'B': return numberText(f4double(field));
    case 'Y': return f4currency(field, 4);
    case 'T': return f4dateTime(field);
    // A blank logical shows as '?'.
    case 'L': return std::string(1, *p == ' ' ? '?' : *p);
    case 'W': {
      // Rounds the length down to even and drops trailing zero units; "AB" in an 8-byte field
      // leaves 4 bytes.
      size_t n = field->len & ~1u;
      while (n >= 2 && p[n - 1] == 0 && p[n - 2] == 0) n -= 2;
      return wideText(p, n);
    }
    case 'O': {
      // The stored count is capped at the room available, so reading never goes past the field. A
      // length of 10 gives a room of 4.
      const size_t chars = x4get16le(p + field->len - 2);
      const size_t room = (field->len - 2u) / 2u;
      return wideText(p, 2 * (chars < room ? chars : room));
    }
    // These types are kept as their stored text, with padding trimmed.
    case 'C': case 'N': case 'F': case 'D': return trimmed(p, field->len);
    // Any other type is shown as hex, two digits per byte.
    default: {
      std::string hex;
      char two[3];
      for (unsigned i = 0; i < field->len; ++i) {
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(p[i]));
        hex += two;
      }
      return hex;
    }
  }
}

// Numbers are written unquoted. N and F text is parsed and reprinted, so "  12.50" becomes 12.5,
// and blank text becomes null.
std::string fieldToJson(FIELD4* field, const MemoText& memo) {
  if (f4null(field)) return "null";
  if (isMemo(field)) return jsonString(fieldToText(field, memo));
  switch (field->type) {
    case 'I': case 'P': case 'Q': case 'R': return std::to_string(f4long(field));
    case 'B': {
      const std::string t = numberText(f4double(field));
      return t.empty() ? "null" : t;
    }
    case 'N': case 'F': {
      const std::string t = trimmed(f4ptr(field), field->len);
      double v;
      return parseDecimal(t, &v) ? numberText(v) : "null";
    }
    case 'L': {
      const char c = *f4ptr(field);
      // Y and N are accepted here as well as T and F.
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return "true";
      if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return "false";
      return "null";
    }
    default: return jsonString(fieldToText(field));
  }
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = b[i];
    // One UTF-8 sequence, checked; anything else becomes U+FFFD.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = len > 0 && i + len <= n;
    for (size_t k = 1; valid && k < len; ++k) valid = (b[i + k] & 0xC0) == 0x80;
    if (!valid) {
      // A lone "\xC3" at the end of the text becomes one replacement character.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out.append(s, i, len);
    }
    i += len;
  }
  return out + "\"";
}
