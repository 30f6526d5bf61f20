// Lexical rules of the expression language: which characters are skipped before values and
// operators, what an identifier is, and how string and numeric constants are delimited.
// Pure functions over zero-terminated text; any thread.
#pragma once

#include "engine/internal.h"

// Result of scanning a constant.
struct E4TOKEN {
  int start;  // first character of the value (inside the delimiters for strings)
  int len;    // characters of the value
  int end;    // position after the token (after the closing delimiter)
};

bool e4isLetter(char c);
bool e4isIdentChar(char c);
// Positions after skipping: blanks only (before a value), or every character 1..32 (before an
// operator).
int e4skipBlanks(const char* text, int pos);
int e4skipWhite(const char* text, int pos);
// Length of the identifier (letters, digits, "_") starting at pos.
int e4identifierLen(const char* text, int pos);
// A string constant opened at pos by a double quote, an apostrophe or "[": false when its closing
// delimiter is missing.
bool e4scanString(const char* text, int pos, E4TOKEN* token);
// A numeric constant starting at pos (a digit, "+", "-" or "."): false when the text is no number
// (no digit, or a letter follows), in which case it is read as a name.
bool e4scanNumber(const char* text, int pos, E4TOKEN* token);
// The value of a scanned number (decimal text with an optional sign; out of range gives +-HUGE_VAL).
double e4numberValue(const char* text, const E4TOKEN& token);
