// Field handles (FIELD4) and every f4 operation: finding a field, reading and writing its bytes in
// the current record buffer in the stored encoding of its type, null bits, and the text and date
// conversions the engine shares (c4ltoa45, c4dtoa45, c4atod, c4atol, date4long, date4assign).
// Calls the record code (data4) for the changed flag and locks; one caller thread.
//
// Stored encodings in the record buffer:
//   I  4 bytes, int32 little-endian        B  8 bytes, IEEE double little-endian
//   W  even length, UTF-16LE, zero filled  O  UTF-16LE, last 2 bytes the character count
//   M, G, X  Visual FoxPro style: 4-byte block number (0 = empty); FoxPro 2.x: 10 digits of text
//   C  text, blank padded (Z: binary C, zero blank)   N, F  right-aligned decimal text
//   D  "CCYYMMDD"   L  one character   T  int32 Julian day + int32 milliseconds of the day
//   Y  int64 amount * 10000   P  int32   Q, R  int16 / uint16   V, 4 16 bytes   1, 5, 6  8 bytes
//   2, 3  6 bytes (2: three int16, blank 1899-12-30)   _NullFlags (type '0') one bit per nullable field
#pragma once

#include <cstdint>

#include "engine/data4/data4.h"

// One field of an open table.
struct FIELD4 {
  int structTag;
  char name[11];            // upper case, zero terminated
  char type;                // type letter as stored ('0' for _NullFlags)
  unsigned short len;       // bytes in the record
  unsigned short dec;
  unsigned offset;          // position in the record buffer (byte 0 is the deletion flag)
  int nullable;             // 1 when the field may be null (Visual FoxPro style only)
  unsigned nullByte;        // record offset of the byte of _NullFlags holding this field's bit
  unsigned char nullMask;   // that bit
  int binary;               // 0 text; 1 binary (descriptor flag 0x04); 2 memo translated (M, G)
  int autoIncrement;        // 1 for the auto-incremented field
  unsigned char fieldFlags; // descriptor byte 18 as stored
  F4MEMO* memo;             // memo state for M, G and X fields, else null
  DATA4* data;              // owning handle
  CODE4* c4;                // the handle's context (data->c4), one load nearer for every field call
};

// Finding fields. d4field and d4fieldNumber raise -210 for an unknown name (silently with
// errFieldName off); d4fieldJ numbers from 1.
FIELD4* d4field(DATA4* data, const char* name);
FIELD4* d4fieldJ(DATA4* data, int number);
int d4fieldNumber(DATA4* data, const char* name);

// Checks a field handle on entry: 0, or raises -935 (null) / -930 (bad tag) at location.
int f4checkFailed(const FIELD4* field, long location);
inline int f4check(const FIELD4* field, long location) {
  if (field && field->structTag == kStructTag && field->data && field->data->structTag == kStructTag) [[likely]]
    return 0;
  return f4checkFailed(field, location);
}

// Members.
char* f4ptr(const FIELD4* field);
unsigned long f4len(const FIELD4* field);
int f4decimals(const FIELD4* field);
int f4type(const FIELD4* field);
const char* f4name(const FIELD4* field);
int f4number(const FIELD4* field);  // from 1
DATA4* f4data(const FIELD4* field);

// Writing. Each goes through f4assignPtr, which marks the record changed and clears the null bit;
// with lock enforcement on and a record in the buffer it takes f4assignPtrLocked, which returns
// null with the lock error raised when that record is not locked.
char* f4assignPtrLocked(FIELD4* field);
// The part of both after any lock check: marks the record changed, clears the null bit and
// returns where the field's bytes go.
inline char* f4assignPtrMarked(FIELD4* field) {
  DATA4* data = field->data;
  data->recordChanged = 1;
  if (field->nullable) data->record[field->nullByte] &= static_cast<char>(~field->nullMask);
  return data->record + field->offset;
}
inline char* f4assignPtr(FIELD4* field) {
  if (field->c4->lockEnforce && field->data->recNo > 0) [[unlikely]]
    return f4assignPtrLocked(field);
  return f4assignPtrMarked(field);
}
int f4blank(FIELD4* field);
int f4assignN(FIELD4* field, const char* bytes, unsigned n);
int f4assign(FIELD4* field, const char* text);
int f4assignWide(FIELD4* field, const char16_t* text);
int f4assignWideN(FIELD4* field, const char16_t* text, unsigned chars);
int f4assignLong(FIELD4* field, long value);
int f4assignInt(FIELD4* field, int value);
int f4assignDouble(FIELD4* field, double value);
int f4assignCurrency(FIELD4* field, const char* text);
int f4assignChar(FIELD4* field, int ch);
int f4assignNull(FIELD4* field);  // sets the null bit of a nullable field

// Reading.
char* f4str(FIELD4* field);  // copy in the context's work buffer plus two zero bytes
long f4long(FIELD4* field);
int f4int(FIELD4* field);
double f4double(FIELD4* field);
int f4null(const FIELD4* field);
int f4true(FIELD4* field);
int f4char(FIELD4* field);
const char* f4dateTime(FIELD4* field);
const char* f4currency(FIELD4* field, int decimals);

// Text conversions.
void c4ltoa45(long value, char* buffer, int width);
int c4dtoa45(double value, char* buffer, int len, int dec);  // 0, or -440 when it does not fit
// The value to print with `dec` decimals so that a printf-style conversion, which rounds an exact
// half to even, rounds it away from zero as xBase text does (2.5 -> "3", -2.5 -> "-3", 0.125 with
// two decimals -> "0.13"); any other value is returned unchanged.
double c4roundHalfAway(double value, int dec);
double c4atod(const char* text, int len);
long c4atol(const char* text, int len);
void c4trimN(char* text, int size);  // drops trailing blanks of a zero-terminated copy

// Dates: Julian day numbers (1721426 = 1 January of year 1, proleptic Gregorian).
long date4long(const char* ccyymmdd);  // 0 for blanks or "00000000", -1 for other characters
void date4assign(char* ccyymmdd, long julianDay);  // a day number <= 0 gives 8 blanks
long date4yymmddToJulian(int year, int month, int day);
void date4julianToYmd(long julianDay, int* year, int* month, int* day);

// Class-layer support: true for the binary numeric types I, 1, 6, B, P, Q, R, T and Y.
int f4isBinaryNumeric(const FIELD4* field);
