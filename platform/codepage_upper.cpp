// The code-page-1252 upper-casing of UPPER(), the same on every platform (the conversions are in
// codepage.cpp on iconv and win32_codepage.cpp on the system's own calls).
#include "platform/codepage.h"

namespace veld::platform {

void charUpperAnsi(char* text, size_t n) {
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      c = static_cast<unsigned char>(c - 0x20);
    } else if (c == 0x9A || c == 0x9C || c == 0x9E) {  // s caron, oe, z caron
      c = static_cast<unsigned char>(c - 0x10);
    } else if (c == 0xFF) {  // y diaeresis
      c = 0x9F;
    }
    text[i] = static_cast<char>(c);
  }
}

}  // namespace veld::platform
