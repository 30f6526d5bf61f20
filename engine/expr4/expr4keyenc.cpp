// Key encodings of every result type, from values in their evaluation form, from search text and
// from search doubles.
#include "engine/expr4/expr4keyenc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/code4/code4.h"
#include "engine/data4/data4bytes.h"
#include "engine/expr4/expr4funcs.h"
#include "engine/data4/field4.h"

namespace {

// Stores v most significant byte first by filling the buffer from its end. For example,
// 0x0102030405060708 gives the bytes 01 02 03 04 05 06 07 08, so byte-wise comparison follows
// numeric order.
void putBig64(uint64_t v, char* out) {
  for (int i = 7; i >= 0; --i, v >>= 8) out[i] = static_cast<char>(v);
}

// The value of n decimal digits, or -1 when one of them is no digit.
int digits(const char* p, int n) {
  // Callers pass n of 2 or 4, so the int cannot overflow. For example, "07" gives 7 and "0x" gives
  // -1.
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// Julian day of "CCYYMMDD" text of any length (short text reads as blank): 0 for an empty or
// invalid date.
double dateValue(const char* text, int len) {
  // Text shorter than 8 characters is padded with blanks and longer text is cut, so date4long
  // always reads exactly 8 characters. For example, "2005" is read as "2005    ". Any non-positive
  // result becomes 0.
  char date[9];
  std::memset(date, ' ', 8);
  std::memcpy(date, text, static_cast<size_t>(std::clamp(len, 0, 8)));
  date[8] = '\0';
  const long day = date4long(date);
  return day > 0 ? static_cast<double>(day) : 0.0;
}

// A datetime as the double its key is made of: milliseconds rounded to whole seconds.
double timeValue(int32_t day, int32_t ms) {
  // Adding 500 before the integer division rounds half up for non-negative ms. For example, 1500
  // ms gives 2 s and 1499 ms gives 1 s, and the seconds become a fraction of the day.
  const int64_t seconds = (static_cast<int64_t>(ms) + 500) / 1000;
  return static_cast<double>(day) + static_cast<double>(seconds) / 86400.0;
}

// Time of day "HH:MM:SS" as seconds, 0 when absent or invalid.
int secondsOfText(const char* text, int len) {
  // Needs at least 8 characters with colons at offsets 2 and 5. For example, "12:30:05" gives
  // (12*60+30)*60+5 = 45005. One bad digit makes the whole time 0.
  if (len < 8 || text[2] != ':' || text[5] != ':') return 0;
  const int h = digits(text, 2), m = digits(text + 3, 2), s = digits(text + 6, 2);
  return h < 0 || m < 0 || s < 0 ? 0 : (h * 60 + m) * 60 + s;
}

// The test !(v > 0) maps zero, negative numbers and NaN to 0. Values at or above 4294967295
// saturate to UINT32_MAX, and the rest are truncated.
uint32_t toUInt32(double v) {
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v);
}

// A field that runs past len, or that holds a non-digit (digits gives -1), counts as 0.
int textDigits(const char* text, int len, int at, int n) {
  return at + n <= len ? std::max(digits(text + at, n), 0) : 0;
}

}  // namespace

// Non-negative doubles get the sign bit set so they sort above every negative one. Negative
// doubles have all bits flipped so a larger magnitude sorts lower. For example, 1.0 (0x3FF0...)
// becomes 0xBFF0..., -1.0 (0xBFF0...) becomes 0x400F..., and -2.0 (0xC000...) becomes 0x3FFF...,
// giving the order -2 < -1 < 1.
void e4keyDouble(double v, char* out) {
  if (v == 0) v = 0.0;  // -0 keys as 0
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  putBig64(bits, out);
}

// Flipping the top bit maps INT32_MIN to 0, -1 to 0x7FFFFFFF and 0 to 0x80000000, so unsigned byte
// order follows signed order.
void e4keyInt32(int32_t v, char* out) { x4put32be(out, static_cast<uint32_t>(v) ^ 0x80000000u); }

void e4keyUInt32(uint32_t v, char* out) { x4put32be(out, v); }

// Uses the same top-bit flip as e4keyInt32, widened to 64 bits.
void e4keyInt64(int64_t v, char* out) { putBig64(static_cast<uint64_t>(v) ^ (uint64_t{1} << 63), out); }

namespace {

int keyChars(const char* value, int len, char* out) {
  // memmove because value and out may overlap. When they are the same place the bytes are already
  // the key.
  if (out != value) std::memmove(out, value, static_cast<size_t>(len));
  return len;
}

int keyWide(const char* value, int len, char* out) {
  // Swaps each byte pair, turning 41 00 into 00 41. The low byte is saved before out[i] is
  // written, so converting in place (out == value) still works. An odd trailing byte is copied
  // unchanged.
  for (int i = 0; i + 1 < len; i += 2) {
    const char low = value[i];
    out[i] = value[i + 1];
    out[i + 1] = low;
  }
  if (len % 2 != 0) out[len - 1] = value[len - 1];
  return len;
}

// len is ignored; the value is a double in evaluation form, read through e4getDouble.
int keyDoubleValue(const char* value, int, char* out) {
  e4keyDouble(e4getDouble(value), out);
  return 8;
}

int keyNumberText(const char* value, int len, char* out) {
  e4keyDouble(c4atod(value, len), out);
  return 8;
}

int keyDateText(const char* value, int len, char* out) {
  e4keyDouble(dateValue(value, len), out);
  return 8;
}

// The value holds two 32-bit integers: the day at offset 0 and the milliseconds at offset 4.
int keyDateTime(const char* value, int, char* out) {
  e4keyDouble(timeValue(e4getInt(value), e4getInt(value + 4)), out);
  return 8;
}

int keyInt(const char* value, int, char* out) {
  e4keyInt32(e4getInt(value), out);
  return 4;
}

}  // namespace

int e4keyIntAsNumber(const char* value, int, char* out) {
  e4keyDouble(static_cast<double>(e4getInt(value)), out);
  return 8;
}

namespace {

int keyUnsigned(const char* value, int, char* out) {
  e4keyUInt32(static_cast<uint32_t>(e4getInt(value)), out);
  return 4;
}

int keyInt64(const char* value, int, char* out) {
  e4keyInt64(e4getInt64(value), out);
  return 8;
}

int keyLogical(const char* value, int, char* out) {
  // 'T' sorts after 'F', so true keys follow false ones.
  out[0] = e4getInt(value) != 0 ? 'T' : 'F';
  return 1;
}

// Types 2, 3 and 4: 16-bit parts big-endian (signed ones with the top bit flipped), then for 4 a
// 32-bit fraction.
template <char Type>
int keyParts(const char* value, int, char* out) {
  // The parts are copied to a local buffer first, because when out == value the big-endian writes
  // would overwrite little-endian parts not yet read. For example, year 2005 stored as D5 07
  // becomes 07 D5. For type '3' the top bit is also flipped. Type '4' also moves the 32-bit
  // fraction at offset 12.
  constexpr int parts = Type == '4' ? 6 : 3;
  char v[16];
  std::memcpy(v, value, Type == '4' ? 16 : 6);
  for (int i = 0; i < parts; ++i) {
    const uint16_t x = x4get16le(v + 2 * i);
    x4put16be(out + 2 * i, Type == '3' ? static_cast<uint16_t>(x ^ 0x8000u) : x);
  }
  if constexpr (Type == '4') x4put32be(out + 12, x4get32le(v + 12));
  return Type == '4' ? 16 : 6;
}

}  // namespace

E4KEYROUTINE e4keyRoutine(char type) {
  switch (type) {
    case 'W':
    case 'O': return keyWide;
    case 'n':
    case 'd': return keyDoubleValue;
    case 'N': return keyNumberText;
    case 'D': return keyDateText;
    case 'T': return keyDateTime;
    case 'I':
    case 'Q': return keyInt;
    case 'P':
    case 'R': return keyUnsigned;
    case 'Y':
    case '1': return keyInt64;
    case 'L': return keyLogical;
    case '2': return keyParts<'2'>;
    case '3': return keyParts<'3'>;
    case '4': return keyParts<'4'>;
    // Type 'C' and any type not listed are keyed as their raw characters.
    default: return keyChars;
  }
}

int e4keyFromValue(char type, const char* value, int len, char* out) { return e4keyRoutine(type)(value, len, out); }

int e4keyFromText(char type, const char* text, int len, char* out) {
  switch (type) {
    case 'C':
    case 'W':
    case 'O': return e4keyFromValue(type, text, len, out);
    case 'n':
    // 'n' and 'N' search text is parsed as a decimal number and keyed as a double.
    case 'N': e4keyDouble(c4atod(text, len), out); return 8;
    case 'd':
    case 'D': e4keyDouble(dateValue(text, len), out); return 8;
    case 'T': {
      const double day = dateValue(text, len);
      // The time follows the 8 date characters. For example, "2005013112:00:00" keys as the day +
      // 43200/86400, that is day + 0.5. An invalid or empty date keys as 0 whatever time follows.
      const int seconds = len > 8 ? secondsOfText(text + 8, len - 8) : 0;
      e4keyDouble(day == 0 ? 0.0 : day + seconds / 86400.0, out);
      return 8;
    }
    case 'I':
    case 'Q': e4keyInt32(e4toInt32(static_cast<double>(c4atol(text, len))), out); return 4;
    case 'P':
    case 'R': e4keyUInt32(toUInt32(static_cast<double>(c4atol(text, len))), out); return 4;
    // Currency is scaled by 10000 and rounded, so "1.25" keys as the integer 12500.
    case 'Y': e4keyInt64(e4toInt64(std::round(c4atod(text, len) * 10000.0)), out); return 8;
    case '1': e4keyInt64(c4atol(text, len), out); return 8;
    case 'L': {
      // The first of T, t, Y, y, F, f, N, n decides; none of them is false.
      out[0] = 'F';
      // Characters other than the eight letters are skipped. For example, ".T." and "yes" give T,
      // while "no" and "x" give F.
      for (int i = 0; i < len; ++i) {
        const char c = text[i];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') out[0] = 'T';
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 'F' || c == 'f' || c == 'N' || c == 'n') break;
      }
      return 1;
    }
    case '2':
    case '3':
    case '4': {
      // Dates as "CCYYMMDD", times as "HH:MM:SS", timestamps as both in a row.
      const int timeAt = type == '3' ? 0 : 8;
      // v starts zeroed, so the type '4' fraction at offset 12 stays 0. For type '3' the time is
      // read from offset 0, and for type '4' from offset 8 after the date.
      char v[16] = {};
      const uint16_t parts[6] = {
          static_cast<uint16_t>(textDigits(text, len, 0, 4)), static_cast<uint16_t>(textDigits(text, len, 4, 2)),
          static_cast<uint16_t>(textDigits(text, len, 6, 2)), static_cast<uint16_t>(textDigits(text, len, timeAt, 2)),
          static_cast<uint16_t>(textDigits(text, len, timeAt + 3, 2)),
          static_cast<uint16_t>(textDigits(text, len, timeAt + 6, 2))};
      // Type '3' takes parts 3 to 5 (hour, minute, second). Type '2' takes parts 0 to 2, and type
      // '4' takes all six.
      const int first = type == '3' ? 3 : 0;
      const int count = type == '4' ? 6 : 3;
      for (int i = 0; i < count; ++i) std::memcpy(v + 2 * i, &parts[first + i], 2);
      return e4keyFromValue(type, v, type == '4' ? 16 : 6, out);
    }
    // Any other type is searched by its characters.
    default: return e4keyFromValue('C', text, len, out);
  }
}

int e4keyFromDouble(char type, double v, char* out) {
  switch (type) {
    case 'n':
    case 'd':
    case 'N':
    case 'D':
    case 'T': e4keyDouble(v, out); return 8;
    case 'I':
    case 'Q': e4keyInt32(e4toInt32(v), out); return 4;
    case 'P':
    case 'R': e4keyUInt32(toUInt32(v), out); return 4;
    case 'Y': e4keyInt64(e4toInt64(std::round(v * 10000.0)), out); return 8;
    case '1': e4keyInt64(e4toInt64(v), out); return 8;
    // Character, logical and date-part types have no numeric key, so the caller gets
    // E4_SEEK_DOUBLE.
    default: return E4_SEEK_DOUBLE;
  }
}
