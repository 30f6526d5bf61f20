// DecodeText: the ">" rule, a direct path for ASCII text in UTF-8, and the platform's code-page
// conversion for everything else.
#include "conversion/driver/decode_text.h"

#include "platform/codepage.h"

namespace veld::conversion {

// Code pages 0 and 3 count as UTF-8 when the platform's default ANSI code page is UTF-8.
std::u16string DecodeText(const std::string& narrow, int32_t codePage, Apostrophes rule) {
  const bool utf8 = codePage == platform::kCodePageUtf8 ||
                    ((codePage == 0 || codePage == 3) && platform::defaultAnsiCodePage() == platform::kCodePageUtf8);
  bool ascii = utf8;
  // When the text is UTF-8 and every byte is below 0x80, each byte maps to the same UTF-16 unit.
  // For example, "It>s" becomes u"It's" without the platform conversion.
  for (size_t i = 0; ascii && i < narrow.size(); ++i) ascii = static_cast<unsigned char>(narrow[i]) < 0x80;
  std::u16string wide;
  if (ascii) {
    wide.resize(narrow.size());
    for (size_t i = 0; i < narrow.size(); ++i) {
      const char c = narrow[i];
      wide[i] = rule == Apostrophes::kRestore && c == '>' ? u'\'' : static_cast<char16_t>(c);
    }
    return wide;
  }
  std::string text = narrow;
  // Otherwise ">" is replaced in the narrow bytes before conversion.
  if (rule == Apostrophes::kRestore) {
    for (char& c : text) {
      if (c == '>') c = '\'';
    }
  }
  // A code page the platform cannot convert ends the decode with TextConversionError.
  if (!platform::narrowToWide(codePage, text, &wide))
    throw TextConversionError("text conversion: code page " + std::to_string(codePage) + " is not supported");
  return wide;
}

}  // namespace veld::conversion
