// Text helpers of veld-catalog: UTF-16 to UTF-8, and JSON string quoting.
#pragma once

#include <string>

namespace veld::catalog_tool {

std::string Utf8(const std::u16string& text);
// text as a JSON string literal, quotes included.
std::string JsonQuote(const std::string& utf8);

}  // namespace veld::catalog_tool
