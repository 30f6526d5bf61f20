// Text values of Jet rows turned into the narrow text the conversion reads: Jet 4 stores UCS-2LE,
// optionally in the compressed form (marker FF FE, then one byte per character with 00 switching
// between one-byte and two-byte mode); Jet 3 stores single-byte text in the header's code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veld::source::jet {

// Decodes a Jet 4 text value to UTF-16.
std::u16string DecodeJet4Text(const uint8_t* bytes, size_t size);

// Converts UTF-16 to narrow text in codePage. False when the code page is unknown.
bool WideToAnsi(const std::u16string& text, int codePage, std::string* out);

// Converts Jet 3 text stored in sourceCodePage to narrow text in codePage. False when either code
// page is unknown.
bool Jet3ToAnsi(const uint8_t* bytes, size_t size, int sourceCodePage, int codePage, std::string* out);

}  // namespace veld::source::jet
