// Field values as text for veld-table: parsing a command-line value into a field (numbers in
// decimal, C, W and memo fields as UTF-8, D as CCYYMMDD, L as T or F) and printing a field's value
// for the dump, plain or as JSON (memo_text.h chooses how memo text is read).
#pragma once

#include <string>

#include "engine/engine.h"

// How the text of a (non-binary) memo field is held: the catalog's UTF-16, or 8-bit text in a
// Windows code page.
struct MemoText {
  bool utf16 = true;
  int codePage = 0;
};

// Assigns text to the field of the current record buffer (memo text encoded as memo says): 0, a
// negative engine error, or 1 when the text is not a value of the field's type (*problem says why).
int fieldFromText(FIELD4* field, const std::string& text, std::string* problem, const MemoText& memo = {});

// The field's value: as display text (strings unquoted) or as a JSON value.
std::string fieldToText(FIELD4* field, const MemoText& memo = {});
std::string fieldToJson(FIELD4* field, const MemoText& memo = {});

// A JSON string literal for UTF-8 text (invalid bytes become U+FFFD).
std::string jsonString(const std::string& utf8);
