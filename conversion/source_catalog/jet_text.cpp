// Decoding of Jet text values and their conversion to the narrow ANSI text of the conversion.
// Pure ASCII, the common case in catalogs, is copied without a code-page converter.
#include "conversion/source_catalog/jet_text.h"

#include "platform/codepage.h"

namespace veld::source::jet {
namespace {

// Templated so the same scan serves raw Jet 3 bytes and decoded UTF-16 units. The cast compares
// each unit by its value, and any unit of 0x80 or above sends the text to the code-page converter.
// An empty value counts as ASCII.
template <typename Unit>
bool AllAscii(const Unit* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<uint32_t>(p[i]) >= 0x80) return false;
  return true;
}

}  // namespace

std::u16string DecodeJet4Text(const uint8_t* bytes, size_t size) {
  std::u16string out;
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    out.reserve(size - 2);
    // Compressed text starts in one-byte mode, and a 00 byte only toggles the mode without
    // producing a character. For example, FF FE 41 00 42 01 yields 'A' and then 0x0142.
    bool compressed = true;
    for (size_t i = 2; i < size;) {
      if (bytes[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        out.push_back(char16_t(bytes[i++]));
      } else if (i + 1 < size) {
        out.push_back(char16_t(bytes[i] | bytes[i + 1] << 8));
        i += 2;
      } else {
        break;
      }
    }
    return out;
  }
  out.reserve(size / 2);
  // Uncompressed text is read as little-endian pairs; an odd trailing byte is ignored.
  for (size_t i = 0; i + 1 < size; i += 2) out.push_back(char16_t(bytes[i] | bytes[i + 1] << 8));
  return out;
}

bool WideToAnsi(const std::u16string& text, int codePage, std::string* out) {
  if (AllAscii(text.data(), text.size())) {
    // Narrowing each unit to char loses nothing here because every unit is below 0x80.
    out->assign(text.begin(), text.end());
    return true;
  }
  return platform::wideToNarrow(codePage, text, out);
}

bool Jet3ToAnsi(const uint8_t* bytes, size_t size, int sourceCodePage, int codePage, std::string* out) {
  if (AllAscii(bytes, size)) {
    out->assign(reinterpret_cast<const char*>(bytes), size);
    return true;
  }
  std::u16string wide;
  // The text passes through UTF-16 in two steps, and the second conversion runs only when the
  // first succeeded.
  return platform::narrowToWide(sourceCodePage, std::string(reinterpret_cast<const char*>(bytes), size),
                                &wide) &&
         platform::wideToNarrow(codePage, wide, out);
}

}  // namespace veld::source::jet
