// UTF-16 to UTF-8 through the platform's code pages, and JSON escaping of control characters,
// quotes and backslashes.
#include "tools/veld-catalog/json_text.h"

#include <cstdio>

#include "platform/codepage.h"

namespace veld::catalog_tool {

std::string Utf8(const std::u16string& text) {
  std::string out;
  veld::platform::wideToNarrow(veld::platform::kCodePageUtf8, text, &out);
  return out;
}

std::string JsonQuote(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

}  // namespace veld::catalog_tool
