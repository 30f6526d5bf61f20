// UTF-8 <-> UTF-16 conversion without loss and ASCII case folding.
#include "platform/com/utf.h"

namespace veld::com {

namespace {

// Encodes one scalar value in 1 to 4 bytes chosen by its range; for example, U+20AC becomes E2 82
// AC. Callers pass only values that are not surrogates and not above 0x10FFFF.
void appendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one code point at in[*pos]; false for malformed or overlong sequences and surrogates.
bool decodeUtf8(std::string_view in, size_t* pos, char32_t* cp) {
  unsigned char b0 = static_cast<unsigned char>(in[*pos]);
  int extra;
  char32_t c;
  if (b0 < 0x80) {
    extra = 0, c = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07;
  } else {
    return false;
  }
  // Fails when fewer than extra + 1 bytes remain; for example, "\xE2\x82" at pos 0 has size 2 <=
  // 2.
  if (in.size() - *pos <= static_cast<size_t>(extra)) return false;
  for (int i = 1; i <= extra; ++i) {
    unsigned char b = static_cast<unsigned char>(in[*pos + i]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms decode below their length's minimum: C0 80 gives 0 < 0x80 and is rejected.
  // Values above 0x10FFFF and surrogate code points are rejected as well.
  static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  *pos += extra + 1;
  *cp = c;
  return true;
}

}  // namespace

bool utf8ToUtf16(std::string_view in, std::u16string* out) {
  out->clear();
  // The number of UTF-16 units never exceeds the number of UTF-8 bytes, so this reservation is
  // enough.
  out->reserve(in.size());
  size_t pos = 0;
  while (pos < in.size()) {
    char32_t c;
    if (!decodeUtf8(in, &pos, &c)) return false;
    if (c < 0x10000) {
      out->push_back(static_cast<char16_t>(c));
    } else {
      // Example: U+1F600 becomes 0xF600, which splits into high 0xD83D and low 0xDE00.
      c -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
  }
  return true;
}

bool utf16ToUtf8(std::u16string_view in, std::string* out) {
  out->clear();
  out->reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate must be followed by a low one; a lone low surrogate is rejected below.
      if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    appendUtf8(c, out);
  }
  return true;
}

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string foldAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = foldAscii(c);
  return r;
}

std::u16string foldAscii(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return r;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // Only ASCII letters are folded, so any other byte must match exactly; UTF-8 strings of equal
  // text also have equal length.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace veld::com
