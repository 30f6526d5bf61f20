// Text of the old catalog into text of the new one: the old catalog stores the apostrophe as ">",
// and its narrow text is in the conversion code page. Every character survives, including those
// outside the Basic Multilingual Plane, which become surrogate pairs.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace veld::conversion {

// A narrow text that could not be converted (the code page is unknown to the converter).
class TextConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Apostrophes { kRestore, kKeep };

// Replaces every ">" by "'" (unless kKeep) and converts the result from codePage to UTF-16.
// Throws TextConversionError when the code page cannot be converted.
std::u16string DecodeText(const std::string& narrow, int32_t codePage, Apostrophes rule = Apostrophes::kRestore);

}  // namespace veld::conversion
