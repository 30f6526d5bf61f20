// Reading fields: the raw text copy, integers, doubles, logicals, date-times and currency, each
// decoded from the stored encoding of the field's type.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "engine/data4/data4bytes.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"

namespace {

// Raises the parameter error for a read the field's type does not support, naming the field and
// its type letter; the two-byte array gives the letter a zero terminator without touching the
// field.
int unsupported(FIELD4* field, long location) {
  const char type[2] = {field->type, 0};
  return error4describe(field->c4, E4_PARM, L4_DESC_FIELD_FUNCTION_TYPE, field->name, type,
                        error4text(field->c4, location));
}

// Address of the field's bytes in the current record buffer, with no check of its own, so every
// caller runs f4check first.
const char* ptr(const FIELD4* field) { return field->data->record + field->offset; }

// The context's work buffer with room for n bytes, or null (error raised).
char* workBuffer(CODE4* c4, unsigned n, long location) {
  // The buffer is replaced only when it is missing or too small, so f4str, f4dateTime and
  // f4currency share one buffer and each result stays valid only until the next of them writes
  // into it.
  if (c4->workBufferLen < n || !c4->workBuffer) {
    char* grown = new (std::nothrow) char[n];
    if (!grown) {
      error4(c4, E4_MEMORY, location);
      return nullptr;
    }
    // Old contents are dropped, not copied, because every caller writes its whole result afresh.
    delete[] c4->workBuffer;
    c4->workBuffer = grown;
    c4->workBufferLen = n;
  }
  return c4->workBuffer;
}

long truncateToLong(double v) {
  // NaN has no integer value, so it reads as 0.
  if (std::isnan(v)) return 0;
  // Saturates at the ends of long (64 bits here, 32 bits on Windows).
  constexpr bool wide = sizeof(long) == 8;
  // The 64-bit limits sit just below 2^63 (about 9.223e18), so the cast below is never reached
  // with a value long cannot hold; 1e19 gives the largest long.
  if (v >= (wide ? 9.2e18 : 2147483647.0)) return std::numeric_limits<long>::max();
  if (v <= (wide ? -9.2e18 : -2147483648.0)) return std::numeric_limits<long>::min();
  return static_cast<long>(v);
}

}  // namespace

char* f4str(FIELD4* field) {
  // Returned on failure; its two zero bytes match the two-zero ending of a successful copy.
  static char empty[2] = {0, 0};
  if (f4check(field, L4_F4STR) != 0) return empty;
  char* buffer = workBuffer(field->c4, field->len + 2u, L4_F4STR);
  if (!buffer) return empty;
  std::memcpy(buffer, ptr(field), field->len);
  // Two zero bytes end the copy, so text stored two bytes per character is also terminated.
  buffer[field->len] = buffer[field->len + 1] = 0;
  return buffer;
}

long f4long(FIELD4* field) {
  if (f4check(field, L4_F4LONG) != 0) return -1;
  const char* p = ptr(field);
  switch (field->type) {
    case 'I': case 'P': return static_cast<int32_t>(x4get32le(p));
    case 'Q': return static_cast<int16_t>(x4get16le(p));
    // R is unsigned 16-bit, so 0xFFFF reads as 65535 where Q would give -1.
    case 'R': return x4get16le(p);
    case 'B': return truncateToLong(x4getDouble(p));
    case 'D': return date4long(p);
    // Y holds the amount times 10000, and the division truncates toward zero: 123456 (12.3456)
    // gives 12, and -15000 gives -1.
    case 'Y': return static_cast<long>(x4get64le(p) / 10000);
    case 'M':
    // A 4-byte memo field holds a binary block number; any other length holds its block number as
    // digits.
    case 'G': return field->len == 4 ? static_cast<long>(x4get32le(p)) : c4atol(p, field->len);
    case 'L': case 'T': case '0': unsupported(field, L4_F4LONG); return -1;
    default: return c4atol(p, field->len);
  }
}

int f4int(FIELD4* field) { return static_cast<int>(f4long(field)); }

double f4double(FIELD4* field) {
  if (f4check(field, L4_F4DOUBLE) != 0) return 0.0;
  const char* p = ptr(field);
  switch (field->type) {
    case 'B': return x4getDouble(p);
    case 'D': return static_cast<double>(date4long(p));
    // These types reuse f4long's decoding, so a memo field reads as its block number.
    case 'I': case 'P': case 'Q': case 'R': case 'M': case 'G': return static_cast<double>(f4long(field));
    // Keeps the four decimals that f4long drops: 123456 gives 12.3456.
    case 'Y': return static_cast<double>(x4get64le(p)) / 10000.0;
    case 'L': case 'T': case '0': unsupported(field, L4_F4DOUBLE); return 0.0;
    default: return c4atod(p, field->len);
  }
}

int f4true(FIELD4* field) {
  if (f4check(field, L4_F4TRUE) != 0) return -1;
  if (field->type != 'L') {
    unsupported(field, L4_F4TRUE);
    return -1;
  }
  const char c = *ptr(field);
  // Only T, t, Y or y count as true; a blank or any other character gives 0.
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

int f4char(FIELD4* field) {
  if (f4check(field, L4_F4CHAR) != 0) return -1;
  // The first byte as 0 to 255; a zero-length field gives 0.
  return field->len ? static_cast<unsigned char>(*ptr(field)) : 0;
}

const char* f4dateTime(FIELD4* field) {
  if (f4check(field, L4_F4DATETIME) != 0) return "";
  if (field->type != 'T') {
    unsupported(field, L4_F4DATETIME);
    return "";
  }
  char* out = workBuffer(field->c4, 32, L4_F4DATETIME);
  if (!out) return "";
  // Day number, then milliseconds of the day.
  const long day = static_cast<int32_t>(x4get32le(ptr(field)));
  const uint32_t ms = x4get32le(ptr(field) + 4);
  // Day 0 or below means no date was stored, so the result is empty text.
  if (day <= 0) {
    out[0] = 0;  // no date: blank
    return out;
  }
  // The date fills the first 8 bytes and the time the next 8; 45296000 ms is 45296 s, giving
  // "12:34:56". The modulo keeps hours below 24.
  date4assign(out, day);
  const unsigned seconds = (ms / 1000u) % 86400u;
  std::snprintf(out + 8, 24, "%02u:%02u:%02u", seconds / 3600u, seconds / 60u % 60u, seconds % 60u);
  out[16] = 0;
  int n = 16;
  while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
  return out;
}

const char* f4currency(FIELD4* field, int decimals) {
  if (f4check(field, L4_F4CURRENCY) != 0) return "";
  if (field->type != 'Y') {
    unsupported(field, L4_F4CURRENCY);
    return "";
  }
  // Decimals are clamped to 0 through 4, the precision Y stores.
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  char* out = workBuffer(field->c4, 32, L4_F4CURRENCY);
  if (!out) return "";
  const int64_t units = x4get64le(ptr(field));
  const bool neg = units < 0;
  // Negating in unsigned arithmetic is defined even for the most negative int64.
  const uint64_t mag = neg ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  static const unsigned kScale[5] = {10000, 1000, 100, 10, 1};
  // Extra digits are truncated, not rounded: 1234567 (123.4567) with 2 decimals gives scaled
  // 12345, whole 123 and frac 45, so "123.45".
  const uint64_t scaled = mag / kScale[decimals];
  const uint64_t whole = decimals ? scaled / (10000 / kScale[decimals]) : scaled;
  const uint64_t frac = decimals ? scaled % (10000 / kScale[decimals]) : 0;
  // The "%0*llu" pads the fraction to the decimal count, so frac 5 with 2 decimals prints "05".
  if (decimals)
    std::snprintf(out, 32, "%s%llu.%0*llu", neg ? "-" : "", static_cast<unsigned long long>(whole), decimals,
                  static_cast<unsigned long long>(frac));
  else
    std::snprintf(out, 32, "%s%llu", neg ? "-" : "", static_cast<unsigned long long>(whole));
  return out;
}

int f4isBinaryNumeric(const FIELD4* field) {
  switch (field->type) {
    case 'I': case '1': case '6': case 'B': case 'P': case 'Q': case 'R': case 'T': case 'Y': return 1;
    default: return 0;
  }
}
