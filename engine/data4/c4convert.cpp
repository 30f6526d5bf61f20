// Number/text conversions shared by the engine: integers and doubles to fixed-width, right-aligned
// text (c4ltoa45, c4dtoa45) and back (c4atol, c4atod), bounded by the widths they are given.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>

#include "engine/data4/field4.h"

// Writes exactly |width| bytes with no terminator, right-aligned. A negative width means zero
// padding with the sign in the first column. A positive width means space padding with the sign
// just before the digits. A result that does not fit becomes all '*'. For example, -42 with width
// 5 gives "  -42", with width -5 gives "-0042", and 12345 with width 3 gives "***".
void c4ltoa45(long value, char* buffer, int width) {
  const bool zeroPad = width < 0;
  const int n = zeroPad ? -width : width;
  if (n <= 0) return;
  const bool neg = value < 0;
  // Taking the magnitude through unsigned arithmetic lets LONG_MIN be converted without signed
  // overflow.
  unsigned long mag = neg ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag);
  // The minus sign counts toward the width.
  if (count + (neg ? 1 : 0) > n) {
    std::memset(buffer, '*', n);
    return;
  }
  int pos = n - 1;
  for (int i = 0; i < count; ++i) buffer[pos--] = digits[i];
  if (zeroPad) {
    while (pos >= (neg ? 1 : 0)) buffer[pos--] = '0';
    if (neg) buffer[0] = '-';
  } else {
    if (neg) buffer[pos--] = '-';
    while (pos >= 0) buffer[pos--] = ' ';
  }
}

// Moves a value whose scaled form lies exactly on a half one step away from zero, so the later
// "%.*f" rounds it away from zero. For example, 2.5 with dec 0 becomes just above 2.5 and prints
// as "3". A dec outside 0..15 or a non-finite value comes back unchanged.
double c4roundHalfAway(double value, int dec) {
  static constexpr double kScale[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (dec < 0 || dec > 15 || !std::isfinite(value)) return value;
  const double scale = kScale[dec];
  const double scaled = value * scale;
  // A half is exact only when the product is: beyond 2^52 a double holds no halves at all.
  if (!(std::fabs(scaled) < 4503599627370496.0) || std::fma(value, scale, -scaled) != 0.0) return value;
  if (std::fabs(scaled - std::trunc(scaled)) != 0.5) return value;
  return std::nextafter(value, value > 0 ? HUGE_VAL : -HUGE_VAL);
}

// Fills len bytes, right-aligned and unterminated, with dec clamped to 0..15 and to at most len-1.
// Returns 0 on success. It returns -440 with the buffer all '*' when the text does not fit, or
// when the value is not finite or has a magnitude of 1e300 or more.
int c4dtoa45(double value, char* buffer, int len, int dec) {
  if (len <= 0) return 0;
  if (dec > 15) dec = 15;
  if (dec > len - 1) dec = len - 1;
  if (dec < 0) dec = 0;
  char text[400];
  int n = -1;
  // The 1e300 bound keeps the "%f" text inside the 400-byte buffer.
  if (std::isfinite(value) && std::fabs(value) < 1e300) {
    n = std::snprintf(text, sizeof text, "%.*f", dec, c4roundHalfAway(value, dec));
    if (n > 0 && text[0] == '-') {
      // A value that rounds to zero shows no sign.
      bool allZero = true;
      for (int i = 1; i < n; ++i)
        if (text[i] != '0' && text[i] != '.') allZero = false;
      if (allZero) {
        std::memmove(text, text + 1, static_cast<size_t>(n));
        --n;
      }
    }
    // Without room for it, the "0" before the point of a value below 1 is dropped.
    if (n == len + 1 && dec > 0) {
      const int zeroAt = text[0] == '-' ? 1 : 0;
      if (text[zeroAt] == '0' && text[zeroAt + 1] == '.') {
        std::memmove(text + zeroAt, text + zeroAt + 1, static_cast<size_t>(n - zeroAt));
        --n;
      }
    }
  }
  if (n < 0 || n > len) {
    std::memset(buffer, '*', static_cast<size_t>(len));
    return -440;
  }
  std::memset(buffer, ' ', static_cast<size_t>(len - n));
  std::memcpy(buffer + len - n, text, static_cast<size_t>(n));
  return 0;
}

// Copies at most 49 characters into a clean form for strtod: leading spaces are skipped, then come
// one sign, digits, one point (a comma also counts as the point), and one exponent with its sign.
// Copying stops at the first other character. For example, " 1,5e2x" gives 150. Empty or null
// input gives 0.
double c4atod(const char* text, int len) {
  if (!text || len <= 0) return 0.0;
  if (len > 49) len = 49;
  char copy[50];
  int i = 0;
  while (i < len && text[i] == ' ') ++i;
  int n = 0;
  if (i < len && (text[i] == '-' || text[i] == '+')) copy[n++] = text[i++];
  bool point = false;
  bool exponent = false;
  for (; i < len; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      copy[n++] = c;
    } else if ((c == '.' || c == ',') && !point && !exponent) {
      copy[n++] = '.';
      point = true;
    } else if ((c == 'e' || c == 'E') && !exponent && n > 0) {
      copy[n++] = 'e';
      exponent = true;
      if (i + 1 < len && (text[i + 1] == '-' || text[i + 1] == '+')) copy[n++] = text[++i];
    } else {
      break;
    }
  }
  copy[n] = 0;
  return std::strtod(copy, nullptr);
}

// Skips leading spaces, reads one sign and then digits, and stops at the first non-digit. A value
// out of range saturates at LONG_MAX or LONG_MIN instead of overflowing.
long c4atol(const char* text, int len) {
  if (!text || len <= 0) return 0;
  if (len > 127) len = 127;
  int i = 0;
  while (i < len && text[i] == ' ') ++i;
  bool neg = false;
  if (i < len && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  unsigned long mag = 0;
  // The negative limit is the magnitude of LONG_MIN, which is one more than LONG_MAX.
  const unsigned long limit = neg ? 0ul - static_cast<unsigned long>(LONG_MIN) : static_cast<unsigned long>(LONG_MAX);
  for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // The bound is checked before multiplying, so mag*10+digit never passes the limit.
    if (mag > (limit - digit) / 10) {
      mag = limit;
      break;
    }
    mag = mag * 10 + digit;
  }
  if (!neg) return static_cast<long>(mag);
  // LONG_MIN's magnitude cannot be negated as a long, so it is returned directly.
  return mag == limit ? LONG_MIN : -static_cast<long>(mag);
}

// Replaces trailing spaces with zeros within the first size bytes, or up to an earlier terminator.
// A text of only spaces becomes empty. If the last byte is neither a space nor NUL, no terminator
// is added.
void c4trimN(char* text, int size) {
  int n = 0;
  while (n < size && text[n]) ++n;
  while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
}
