// Reading one 32-byte field descriptor of an existing data file: the type letter's rules for each
// file style, the length and decimals as each type stores them, and the checks that keep every
// field inside the record. Used by d4open, the field handles and the checker.
#pragma once

#include "engine/internal.h"

#include "engine/data4/data4.h"

struct D4DESC {
  char name[11];
  char type;             // as stored
  unsigned len;
  unsigned dec;
  unsigned storedOffset; // bytes 12-15
  unsigned char flags;   // byte 18 (0 in FoxPro 2.x style files)
};

// Parses descriptor d of a file of the given style: 0, or the error code (E4_DATA or E4_FIELD_TYPE)
// with *location set, for a type letter or length that the style does not allow.
int d4descParse(const unsigned char* d, int vfp, D4DESC* out, long* location);

// Whether a stored type letter holds a memo reference (X is stored as M).
inline bool d4descIsMemo(char type) { return type == 'M' || type == 'G'; }
