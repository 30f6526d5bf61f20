// GUID comparison and the braced text form "{8-4-4-4-12}": strict parsing of narrow and wide text,
// upper-case formatting, and the classic CLSIDFromString / StringFromGUID2 entry points.
#include <cstdio>
#include <cstring>

#include "platform/com/com_types.h"

namespace {

// Takes char32_t so that narrow and UTF-16 units compare against the ASCII ranges without
// narrowing.
int hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Reads `digits` hex digits at text[pos]; false on any non-hex character.
template <class Char>
bool readHex(std::basic_string_view<Char> text, size_t pos, int digits, uint64_t* value) {
  // At most 8 digits are read, so the 64-bit accumulator cannot overflow. *value is written only
  // on success.
  uint64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int d = hexValue(static_cast<char32_t>(text[pos + i]));
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  *value = v;
  return true;
}

template <class Char>
bool parse(std::basic_string_view<Char> text, GUID* out) {
  // 38 is 32 hex digits, 4 dashes and 2 braces. The length check comes first, so every fixed index
  // below is in range.
  if (out == nullptr || text.size() != 38 || text[0] != '{' || text[37] != '}') return false;
  // In "{00000000-0000-0000-C000-000000000046}" the dashes sit at 9, 14, 19 and 24.
  for (size_t dash : {9u, 14u, 19u, 24u}) {
    if (text[dash] != '-') return false;
  }
  // The result is built in a local, so *out stays unchanged when any digit is bad.
  GUID g;
  uint64_t v;
  if (!readHex(text, 1, 8, &v)) return false;
  g.Data1 = static_cast<uint32_t>(v);
  if (!readHex(text, 10, 4, &v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!readHex(text, 15, 4, &v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  // Data4: two bytes before the last dash, six after it.
  static constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  // Positions 20 and 22 come before the dash at 24. The six pairs from 25 to 35 follow it.
  for (int i = 0; i < 8; ++i) {
    if (!readHex(text, kByteAt[i], 2, &v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  *out = g;
  return true;
}

}  // namespace

bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
// Orders by raw bytes, so Data1 compares by its stored byte order rather than numerically. The
// result is still a total order that agrees with ==.
bool operator<(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

bool parseGuid(std::string_view text, GUID* out) { return parse(text, out); }
bool parseGuid(std::u16string_view text, GUID* out) { return parse(text, out); }

std::string formatGuid(const GUID& g) {
  // 38 characters plus the NUL that snprintf always writes.
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return std::string(buf, 38);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out) {
  if (text == nullptr || out == nullptr) return E_INVALIDARG;
  return parseGuid(std::u16string_view(text), out) ? S_OK : CO_E_CLASSSTRING;
}

int StringFromGUID2(REFGUID guid, LPOLESTR out, int cchMax) {
  // A buffer shorter than 39 units gets nothing written.
  if (out == nullptr || cchMax < 39) return 0;
  std::string text = formatGuid(guid);
  // The text is ASCII, so each char widens to one UTF-16 unit.
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<OLECHAR>(text[i]);
  out[text.size()] = 0;
  return 39;
}
