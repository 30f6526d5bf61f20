// Key encodings: the bytes that make unsigned byte-wise comparison follow value order, for every
// result type an index key can be built from (machine collation). Shared by key production, the
// DESCEND()/ASCEND() routines and seeks. Pure functions; any thread.
//
//   | type          | key                                                                   | bytes |
//   | C             | the characters                                                        | len   |
//   | W, O          | each UTF-16 unit big-endian                                           | len   |
//   | n, d, N, D    | IEEE double big-endian: sign bit set when >= 0, all bits flipped if < 0 | 8     |
//   | T             | the double Julian day + seconds of the day (rounded) / 86400            | 8     |
//   | I, Q          | 32-bit integer big-endian, top bit flipped                            | 4     |
//   | I (others')   | as a double, as other engines key integers (intAsNumber)              | 8     |
//   | P, R          | 32-bit unsigned big-endian                                            | 4     |
//   | Y, 1          | 64-bit integer big-endian, top bit flipped                            | 8     |
//   | L             | "T" or "F"                                                            | 1     |
//   | 2             | year, month, day as 16-bit unsigned big-endian                        | 6     |
//   | 3             | hour, minute, second as 16-bit big-endian, top bit flipped            | 6     |
//   | 4             | year, month, day, hour, minute, second (16-bit), fraction (32-bit)    | 16    |
#pragma once

#include "engine/internal.h"

#include <cstdint>

#include "engine/expr4/expr4.h"

void e4keyDouble(double v, char* out);
void e4keyInt32(int32_t v, char* out);
void e4keyUInt32(uint32_t v, char* out);
void e4keyInt64(int64_t v, char* out);

// Key bytes of a value in its evaluation form (the result type's storage, or a field's bytes);
// returns the key length. value and out may be the same place. e4keyRoutine gives the conversion
// of one type, for callers that choose it once.
int e4keyFromValue(char type, const char* value, int len, char* out);
E4KEYROUTINE e4keyRoutine(char type);
// A 32-bit integer value keyed as a number: the 8 bytes of its double's key.
int e4keyIntAsNumber(const char* value, int len, char* out);
// Key bytes of a search text: the characters for C, UTF-16LE bytes for W and O, else the value
// written as text ("42", "20050131", "T"); returns the key length.
int e4keyFromText(char type, const char* text, int len, char* out);
// Key bytes of a numeric search value: the key length, or E4_SEEK_DOUBLE (-250) when keys of this
// type are not numbers.
int e4keyFromDouble(char type, double v, char* out);
