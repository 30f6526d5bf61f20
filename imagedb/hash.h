// The catalog's name hash and its letter-case rules. Letter case folds exactly as the C library's
// towlower and wide case-insensitive compare do in the "C" locale: only A-Z fold, so "Ä" and "ä"
// are different names. Independent of the process locale: stored hashes must never change with it.
#pragma once

#include <cstdint>
#include <string_view>

namespace VELD_DB {

// Divisor of the final unsigned remainder (0x7A303FFF); every hash is below it, so below 2^31.
inline constexpr uint32_t kNameHashModulus = 2049982463u;

// A-Z to a-z; every other UTF-16 unit unchanged.
constexpr char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// h = (h << 4) + unit (optionally folded) over every unit, wrapping at 32 bits, then h % modulus.
uint32_t NameHash(bool lowerCase, std::u16string_view text);

// Equality of two names ignoring the case of A-Z only.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace VELD_DB
