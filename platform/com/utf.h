// Lossless conversion between UTF-8 (the registry file, scripts and the C++ side) and UTF-16 (BSTRs
// and every OLECHAR string of the interfaces), plus the ASCII case folding that names of keys and
// members are compared with.
#pragma once

#include <string>
#include <string_view>

namespace veld::com {

// Strict conversions: false for malformed input (bad UTF-8 sequences, overlong forms, unpaired
// surrogates), leaving *out unspecified.
bool utf8ToUtf16(std::string_view in, std::u16string* out);
bool utf16ToUtf8(std::u16string_view in, std::string* out);

// Case-insensitive equality and folding of ASCII letters; other characters compare exactly.
char foldAscii(char c);
std::string foldAscii(std::string_view s);
std::u16string foldAscii(std::u16string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace veld::com
