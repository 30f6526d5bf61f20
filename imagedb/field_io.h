// Reading and writing catalog field values in their stored encodings: 32-bit integers in 'I'
// fields, doubles in 'B' fields, UTF-16LE text in 'W' fields and memos, and the "%11d" text keys of
// the two-part tags. Thin helpers over the engine's f4 operations; results are not checked here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct FIELD4;

namespace VELD_DB {

void AssignInt(FIELD4* field, int32_t value);
void AssignDouble(FIELD4* field, double value);
// 'W' field: the UTF-16LE units of text, zero-filled after it, cut at the field's length.
void AssignWide(FIELD4* field, std::u16string_view text);
// Memo field: the UTF-16LE bytes of text as the memo's contents (no terminator).
void AssignMemo(FIELD4* field, std::u16string_view text);

int32_t ReadInt(FIELD4* field);
double ReadDouble(FIELD4* field);
// 'W' field: its UTF-16 units up to the first zero unit or the end of the field.
std::u16string ReadWide(FIELD4* field);
// Memo field: its contents as UTF-16 units.
std::u16string ReadMemo(FIELD4* field);

// "%11d" of value: right-aligned in 11 characters, as STR(x,11,0) keys it.
std::string IntKey(int32_t value);
// "%11d%11d" of two values: the 22-character key of the two-part tags.
std::string PairKey(int32_t first, int32_t second);

}  // namespace VELD_DB
