// Field value helpers: little-endian UTF-16 is assembled byte by byte so that the stored encoding
// does not depend on the host.
#include "imagedb/field_io.h"

#include <cstdio>

#include "engine/engine.h"

namespace VELD_DB {

namespace {

// Puts each byte pair together low byte first and drops an odd last byte. Example: 41 00 42 00 00
// 00 gives "AB" when stopping at zero. Null bytes give empty text.
std::u16string UnitsFromBytes(const char* bytes, size_t byteCount, bool stopAtZero) {
  std::u16string text;
  if (bytes == nullptr) return text;
  text.reserve(byteCount / 2);
  for (size_t i = 0; i + 1 < byteCount; i += 2) {
    const char16_t unit = char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    if (stopAtZero && unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

std::string BytesFromUnits(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    // Low byte then high byte, whatever the host's byte order.
    bytes.push_back(char(unit & 0xFF));
    bytes.push_back(char(unit >> 8));
  }
  return bytes;
}

}  // namespace

void AssignInt(FIELD4* field, int32_t value) { f4assignLong(field, value); }

void AssignDouble(FIELD4* field, double value) { f4assignDouble(field, value); }

void AssignWide(FIELD4* field, std::u16string_view text) {
  const std::string bytes = BytesFromUnits(text);
  f4assignN(field, bytes.data(), unsigned(bytes.size()));
}

void AssignMemo(FIELD4* field, std::u16string_view text) {
  const std::string bytes = BytesFromUnits(text);
  f4memoAssignN(field, bytes.data(), unsigned(bytes.size()));
}

// f4long's result narrowed to 32 bits.
int32_t ReadInt(FIELD4* field) { return int32_t(f4long(field)); }

double ReadDouble(FIELD4* field) { return f4double(field); }

// Stops at the first zero unit, which ends the text in a zero-filled field.
std::u16string ReadWide(FIELD4* field) { return UnitsFromBytes(f4ptr(field), f4len(field), true); }

std::u16string ReadMemo(FIELD4* field) { return UnitsFromBytes(f4memoPtr(field), f4memoLen(field), false); }

// Example: 42 gives nine blanks then "42"; the widest value, "-2147483648", fills all 11
// characters, and the 16-byte buffer holds it with its terminator.
std::string IntKey(int32_t value) {
  char key[16];
  std::snprintf(key, sizeof key, "%11d", value);
  return key;
}

std::string PairKey(int32_t first, int32_t second) { return IntKey(first) + IntKey(second); }

}  // namespace VELD_DB
