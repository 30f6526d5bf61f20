// Field handles: finding a field by name or number, the structure check, the handle's members,
// and f4assignPtr, the one door through which every field write passes.
#include <cctype>
#include <cstring>

#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"

// The slow path of f4check: it tests the same conditions again to choose between the null error
// and the bad-structure error, and returns 0 if both pass.
int f4checkFailed(const FIELD4* field, long location) {
  if (!field) return error4(nullptr, E4_PARM_NULL, location);
  if (field->structTag != kStructTag || !field->data || field->data->structTag != kStructTag)
    return error4describe(nullptr, E4_PARM, location, "Function was Passed an Invalid Structure Pointer", nullptr,
                          nullptr);
  return 0;
}

int d4fieldNumber(DATA4* data, const char* name) {
  if (int rc = d4check(data, L4_D4FIELDNUMBER)) return rc;
  if (!name) return error4(data->c4, E4_PARM_NULL, L4_D4FIELDNUMBER);
  // The name is uppercased into 255 bytes, so longer names are cut. Trailing blanks are dropped,
  // so "NAME  " matches NAME.
  char wanted[256];
  size_t n = 0;
  while (name[n] && n < sizeof wanted - 1) {
    wanted[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
    ++n;
  }
  while (n > 0 && wanted[n - 1] == ' ') --n;
  wanted[n] = 0;
  for (int i = 0; i < data->numFields; ++i) {
    const char* stored = data->fields[i].name;
    size_t j = 0;
    // Stored names are also uppercased while comparing. A match needs both strings to end at the
    // same position, so a prefix never matches. The result numbers fields from 1.
    while (stored[j] && std::toupper(static_cast<unsigned char>(stored[j])) == static_cast<unsigned char>(wanted[j]))
      ++j;
    if (stored[j] == 0 && wanted[j] == 0) return i + 1;
  }
  // With errFieldName off, the code is returned without being raised.
  if (!data->c4->errFieldName) return E4_FIELD_NAME;
  return error4describe(data->c4, E4_FIELD_NAME, L4_D4FIELDNUMBER, name, nullptr, nullptr);
}

FIELD4* d4field(DATA4* data, const char* name) {
  const int number = d4fieldNumber(data, name);
  // Zero or a negative code from d4fieldNumber gives null; only a positive number maps to a field.
  return number > 0 ? &data->fields[number - 1] : nullptr;
}

FIELD4* d4fieldJ(DATA4* data, int number) {
  if (d4check(data, L4_D4FIELDJ) != 0) return nullptr;
  if (number < 1 || number > data->numFields) {
    error4(data->c4, E4_PARM, L4_D4FIELDJ);
    return nullptr;
  }
  return &data->fields[number - 1];
}

char* f4ptr(const FIELD4* field) {
  return f4check(field, L4_F4PTR) == 0 ? field->data->record + field->offset : nullptr;
}
// Every member getter reports its check failure under the same location code, L4_F4PTR.
unsigned long f4len(const FIELD4* field) { return f4check(field, L4_F4PTR) == 0 ? field->len : 0; }
int f4decimals(const FIELD4* field) { return f4check(field, L4_F4PTR) == 0 ? field->dec : -1; }
int f4type(const FIELD4* field) { return f4check(field, L4_F4PTR) == 0 ? field->type : -1; }
const char* f4name(const FIELD4* field) { return f4check(field, L4_F4PTR) == 0 ? field->name : nullptr; }
int f4number(const FIELD4* field) {
  // Pointer difference within the handle's field array gives the 0-based index.
  return f4check(field, L4_F4PTR) == 0 ? static_cast<int>(field - field->data->fields) + 1 : -1;
}
DATA4* f4data(const FIELD4* field) { return f4check(field, L4_F4PTR) == 0 ? field->data : nullptr; }

char* f4assignPtrLocked(FIELD4* field) {
  DATA4* data = field->data;
  // The lock is checked against the record currently in the buffer.
  if (!d4locked(data, data->recNo)) {
    error4describe(field->c4, E4_LOCK, L4_F4ASSIGNPTR, data->alias, field->name, nullptr);
    return nullptr;
  }
  return f4assignPtrMarked(field);
}

int f4null(const FIELD4* field) {
  if (f4check(field, L4_F4NULL) != 0) return 0;
  // A field that is not nullable always reads as not null; otherwise its bit in the _NullFlags
  // byte decides.
  return field->nullable && (field->data->record[field->nullByte] & field->nullMask) != 0;
}

int f4assignNull(FIELD4* field) {
  if (int rc = f4check(field, L4_F4ASSIGNNULL)) return rc;
  if (!field->nullable) return error4(field->c4, E4_PARM, L4_DESC_FIELD_FUNCTION_TYPE);
  // f4assignPtr clears the null bit and marks the record changed, so the bit is set only after it.
  // In the other order the bit would be lost. A refused lock returns the context's error code.
  if (!f4assignPtr(field)) return field->c4->errorCode;
  field->data->record[field->nullByte] |= static_cast<char>(field->nullMask);
  return 0;
}
