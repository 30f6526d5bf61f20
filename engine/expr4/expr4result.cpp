// A result in its evaluation form read as a double (expr4double) or written as text (expr4str):
// numbers in their shortest exact form, dates as "CCYYMMDD", wide text as UTF-8, logicals as T/F.
#include <charconv>
#include <cstdio>

#include "engine/data4/date4fmt.h"
#include "engine/code4/error4loc.h"
#include "engine/expr4/expr4funcs.h"
#include "engine/data4/field4.h"

namespace {

// Reads two bytes as an int16_t in host byte order through memcpy, so the pointer need not be
// aligned for int16_t.
int16_t getShort(const char* p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Appends one code point as UTF-8.
int putUtf8(uint32_t cp, char* out) {
  // Returns how many bytes it wrote, from one to four, so the caller must leave room for four. For
  // example, U+00E9 takes the two-byte branch and becomes 0xC3 0xA9.
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// UTF-16LE up to the first zero unit as UTF-8; unpaired surrogates become U+FFFD.
int wideText(const char* p, int units, char* out) {
  // n counts output bytes, not units: one unit can grow to three bytes and a surrogate pair to
  // four.
  int n = 0;
  for (int i = 0; i < units; ++i) {
    uint32_t u = static_cast<uint16_t>(getShort(p + 2 * i));
    if (u == 0) break;
    // A high surrogate joins the next unit only when that unit exists and is a low surrogate. For
    // D83D DE00 the code point is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is
    // then skipped.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
      const uint32_t low = static_cast<uint16_t>(getShort(p + 2 * i + 2));
      if (low >= 0xDC00 && low < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // Reached by a high surrogate with no low partner, including one in the last unit, and by a
    // lone low surrogate.
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    n += putUtf8(u, out + n);
  }
  return n;
}

int numberText(double v, char* out, int size) {
  // Without a format argument, to_chars writes the shortest text that reads back as the same
  // double. If that text does not fit in size characters, the result is 0.
  auto [end, ec] = std::to_chars(out, out + size, v);
  return ec == std::errc() ? static_cast<int>(end - out) : 0;
}

int timeText(int32_t ms, char* out, int size) {
  // Milliseconds are truncated to whole seconds, and the modulo keeps hours to two digits:
  // 45296000 gives 12:34:56.
  const int seconds = ms / 1000;
  return std::snprintf(out, static_cast<size_t>(size), "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60,
                       seconds % 60);
}

// Writes the text of a result; returns its length.
int resultText(const EXPR4* expr, const char* v, char* out, int size) {
  const int len = expr->len;
  switch (expr->type) {
    case 'W': return wideText(v, len / 2, out);
    // The last two bytes of an 'O' value are not read as text.
    case 'O': return wideText(v, (len - 2) / 2, out);
    case 'L': out[0] = e4getInt(v) != 0 ? 'T' : 'F'; return 1;
    case 'n': return numberText(e4getDouble(v), out, size);
    case 'd': date4textChecked(e4getDouble(v), out); return 8;
    case 'I':
    case 'P':
    case 'Q':
    case 'R': return std::snprintf(out, static_cast<size_t>(size), "%d", static_cast<int>(e4getInt(v)));
    case '1': return std::snprintf(out, static_cast<size_t>(size), "%lld", static_cast<long long>(e4getInt64(v)));
    case 'Y': {
      const long long amount = e4getInt64(v);
      // Negating in unsigned arithmetic keeps the magnitude of the most negative value
      // representable. With four implied decimals, -12345 prints as -1.2345.
      const unsigned long long magnitude = amount < 0 ? 0ULL - static_cast<unsigned long long>(amount) : amount;
      return std::snprintf(out, static_cast<size_t>(size), "%s%llu.%04llu", amount < 0 ? "-" : "", magnitude / 10000,
                           magnitude % 10000);
    }
    case 'T': {
      const int32_t day = e4getInt(v);
      date4textChecked(day, out);
      // The value holds a day number and, four bytes on, milliseconds. A zero day prints its time
      // as 00:00:00 whatever the second word holds.
      return 8 + timeText(day == 0 ? 0 : e4getInt(v + 4), out + 8, size - 8);
    }
    case '2':
      return std::snprintf(out, static_cast<size_t>(size), "%04d%02d%02d", getShort(v), getShort(v + 2),
                           getShort(v + 4));
    case '3':
      return std::snprintf(out, static_cast<size_t>(size), "%02d:%02d:%02d", getShort(v), getShort(v + 2),
                           getShort(v + 4));
    case '4':
      return std::snprintf(out, static_cast<size_t>(size), "%04d%02d%02d%02d:%02d:%02d", getShort(v), getShort(v + 2),
                           getShort(v + 4), getShort(v + 6), getShort(v + 8), getShort(v + 10));
    // Text-form results are copied byte for byte as they are stored.
    default: std::memcpy(out, v, static_cast<size_t>(len)); return len;  // C, N, D
  }
}

}  // namespace

int expr4double(EXPR4* expr, double* value) {
  if (expr == nullptr || value == nullptr)
    return error4(expr != nullptr ? expr->c4 : nullptr, E4_PARM_NULL, L4_EXPR4DOUBLE);
  char* v = nullptr;
  // expr4vary evaluates the expression and points v at its result. A negative length is an error
  // code and is returned unchanged.
  const int len = expr4vary(expr, &v);
  if (len < 0) return len;
  switch (expr->type) {
    case 'n':
    case 'd': *value = e4getDouble(v); break;
    case 'I':
    case 'P':
    case 'Q':
    case 'R':
    case 'L': *value = e4getInt(v); break;
    case 'Y': *value = static_cast<double>(e4getInt64(v)) / 10000.0; break;
    case '1': *value = static_cast<double>(e4getInt64(v)); break;
    // The day number plus the fraction of the day: day 2460000 with 43200000 milliseconds gives
    // 2460000.5.
    case 'T': *value = e4getInt(v) + e4getInt(v + 4) / 86400000.0; break;
    case 'D': {
      char date[9];
      // The eight CCYYMMDD bytes are copied so that date4long gets a terminated string. A day
      // number of zero or below becomes 0.
      std::memcpy(date, v, 8);
      date[8] = '\0';
      const long day = date4long(date);
      *value = day > 0 ? static_cast<double>(day) : 0.0;
      break;
    }
    case 'C':
    // Text results are converted from exactly len bytes; any type not listed gives 0.
    case 'N': *value = c4atod(v, len); break;
    default: *value = 0; break;
  }
  return 0;
}

int expr4str(EXPR4* expr, char** text) {
  if (expr == nullptr || text == nullptr)
    return error4(expr != nullptr ? expr->c4 : nullptr, E4_PARM_NULL, L4_EXPR4STR);
  char* v = nullptr;
  const int len = expr4vary(expr, &v);
  if (len < 0) return len;
  // One byte of textBuf is kept back for the terminator. The text lives in the expression's own
  // buffer, so the next call on the same expression overwrites what *text points to.
  const int n = resultText(expr, v, expr->textBuf, expr->textBufLen - 1);
  expr->textBuf[n] = '\0';
  *text = expr->textBuf;
  return n;
}
