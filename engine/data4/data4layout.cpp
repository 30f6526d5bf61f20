// Field list checks and the descriptor, record-length and header computation of a new data file.
// One entry of the type table per accepted type letter: its stored letter, bytes and flags.
#include "engine/data4/data4layout.h"

#include <cctype>
#include <cstring>

#include "engine/data4/data4bytes.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"

namespace {

// Turns a d4create field list into the bytes of a new data file. d4layoutBuild walks the list up
// to its null name, looks each type letter up in kTypes, fixes the length by the entry's rule, and
// writes one 32-byte descriptor at the running record offset. When nullable fields exist, a
// _NullFlags descriptor is added last. It then checks the record and header lengths.
// d4layoutHeader fills the 32-byte file header from that finished layout, so it must run after a
// successful d4layoutBuild.
enum class LenRule { given, fixed, even, evenPlus2 };
enum class DescLen { lenDec, len16 };

// Given is the caller's letter and stored is the letter written to the descriptor (X is stored as
// M, Z as C). Desc chooses between a two-byte length in bytes 16-17 and separate one-byte length
// and decimals.
struct TypeRule {
  char given;
  char stored;
  LenRule rule;
  unsigned fixedLen;  // for LenRule::fixed (memo types: Visual FoxPro style size)
  DescLen desc;
  bool vfpOnly;
  bool binary;
};

// The types d4create accepts. M and G take 10 bytes in FoxPro 2.x style (handled below).
constexpr TypeRule kTypes[] = {
    {'C', 'C', LenRule::given, 0, DescLen::len16, false, false},
    {'N', 'N', LenRule::given, 0, DescLen::lenDec, false, false},
    {'F', 'F', LenRule::given, 0, DescLen::lenDec, false, false},
    {'D', 'D', LenRule::fixed, 8, DescLen::lenDec, false, false},
    {'L', 'L', LenRule::fixed, 1, DescLen::lenDec, false, false},
    {'M', 'M', LenRule::fixed, 4, DescLen::lenDec, false, false},
    {'G', 'G', LenRule::fixed, 4, DescLen::lenDec, false, false},
    {'I', 'I', LenRule::fixed, 4, DescLen::lenDec, true, true},
    {'P', 'P', LenRule::fixed, 4, DescLen::lenDec, false, true},
    {'B', 'B', LenRule::fixed, 8, DescLen::lenDec, true, true},
    {'T', 'T', LenRule::fixed, 8, DescLen::lenDec, true, true},
    {'Y', 'Y', LenRule::fixed, 8, DescLen::lenDec, true, true},
    {'X', 'M', LenRule::fixed, 4, DescLen::lenDec, true, true},
    {'Z', 'C', LenRule::given, 0, DescLen::len16, true, true},
    {'W', 'W', LenRule::even, 0, DescLen::len16, false, true},
    {'O', 'O', LenRule::evenPlus2, 0, DescLen::len16, false, true},
    {'Q', 'Q', LenRule::fixed, 2, DescLen::lenDec, false, true},
    {'R', 'R', LenRule::fixed, 2, DescLen::lenDec, false, true},
    {'V', 'V', LenRule::fixed, 16, DescLen::lenDec, false, true},
    {'4', '4', LenRule::fixed, 16, DescLen::lenDec, false, true},
    {'1', '1', LenRule::fixed, 8, DescLen::lenDec, false, true},
    {'5', '5', LenRule::fixed, 8, DescLen::lenDec, false, true},
    {'6', '6', LenRule::fixed, 8, DescLen::lenDec, false, true},
    {'2', '2', LenRule::fixed, 6, DescLen::lenDec, false, true},
    {'3', '3', LenRule::fixed, 6, DescLen::lenDec, false, true},
};

// A linear scan for an exact match, so lower-case letters and letters outside the table give null.
const TypeRule* findType(char letter) {
  for (const TypeRule& t : kTypes)
    if (t.given == letter) return &t;
  return nullptr;
}

// Name as stored: cut at the first blank and at 10 characters, upper case.
void storedName(const char* given, char out[11]) {
  // The zero fill pads short names, which the 11-byte duplicate compare below relies on.
  std::memset(out, 0, 11);
  for (int i = 0; i < 10 && given[i] && given[i] != ' '; ++i)
    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(given[i])));
}

int fieldError(CODE4* c4, int code, long location, const char* name, const char* what) {
  return error4describe(c4, code, location, name, what, nullptr);
}

}  // namespace

int d4layoutBuild(CODE4* c4, const FIELD4INFO* fields, int vfp, D4LAYOUT* out) {
  *out = D4LAYOUT{};
  out->vfp = vfp;
  int count = 0;
  int nullable = 0;
  // Nullable fields count only in Visual FoxPro style, since r4null is ignored otherwise.
  for (; fields[count].name; ++count)
    if (vfp && fields[count].nulls == r4null) nullable = 1;
  // Field count limit first, so that nothing below can overflow.
  if (32UL * static_cast<unsigned long>(count) + 34 + (nullable ? 32 : 0) >= 65535UL)
    return fieldError(c4, E4_RECORD_LEN, L4_DESC_TOO_MANY_FIELDS_TEMP, nullptr, nullptr);

  // Starts at 1 for the deletion flag. For fields C(10) and N(5), the offsets are 1 and 11 and the
  // record length is 16.
  unsigned long recLen = 1;
  int autoIncCount = 0;
  // One spare descriptor is kept for _NullFlags. The vector is cut back to the real count further
  // down.
  out->descriptors.assign(static_cast<size_t>(count + 1) * kDbfDescriptorSize, 0);
  for (int i = 0; i < count; ++i) {
    const FIELD4INFO& f = fields[i];
    unsigned char* d = out->descriptors.data() + static_cast<size_t>(i) * kDbfDescriptorSize;
    char name[11];
    storedName(f.name, name);
    if (name[0] == 0) return fieldError(c4, E4_FIELD_NAME, L4_DESC_FIELD_NAME_INVALID, f.name, nullptr);
    // Names are compared as stored, after the cut and upper-casing. So "Name" and "NAME" clash, as
    // do two names sharing their first 10 characters.
    for (int j = 0; j < i; ++j)
      if (std::strncmp(name, reinterpret_cast<const char*>(out->descriptors.data()) + j * 32, 11) == 0)
        return fieldError(c4, E4_FIELD_NAME, L4_DESC_FIELD_NAME_INVALID, f.name, "duplicate field name");
    // Type letters are upper case as stored: 'c' is no type.
    const char letter = f.type > 0 && f.type < 128 ? static_cast<char>(f.type) : '\0';
    // Type values outside 1 to 127 become letter 0 and are rejected without a lookup.
    const TypeRule* t = letter ? findType(letter) : nullptr;
    if (!t) {
      // A one-character string of the given type, used in the error description.
      const char typeText[2] = {static_cast<char>(f.type), 0};
      return fieldError(c4, E4_FIELD_TYPE, L4_DESC_ILLEGAL_FIELD_DATA, f.name, typeText);
    }
    if (t->vfpOnly && !vfp) return fieldError(c4, E4_DATA, L4_DESC_ILLEGAL_FIELD_DATA, f.name, nullptr);

    unsigned len = f.len;
    unsigned dec = f.dec;
    switch (t->rule) {
      case LenRule::given: break;
      case LenRule::fixed:
        len = t->fixedLen;
        // In FoxPro 2.x style, memo references take 10 bytes instead of 4.
        if ((letter == 'M' || letter == 'G') && !vfp) len = 10;
        // Y always gets 4 decimals and B keeps the caller's decimals. Every other fixed type gets
        // 0.
        if (letter != 'B') dec = (letter == 'Y') ? 4 : 0;
        break;
      // Rounds up to even: 5 becomes 6 and 6 stays 6.
      case LenRule::even: len = (len + 1) & ~1u; break;
      // Rounds up to even, then adds 2: 5 becomes 8.
      case LenRule::evenPlus2: len = ((len + 1) & ~1u) + 2; break;
    }
    // Lengths that the descriptor bytes cannot hold would make a file whose fields do not add up.
    if (t->desc == DescLen::lenDec && (len > 255 || dec > 255))
      return fieldError(c4, E4_FIELD_TYPE, L4_DESC_FIELD_LENGTH, f.name, "length or decimals above 255");
    // This catches the even rules pushing the largest 16-bit length past its bytes: 65535 rounds
    // to 65536.
    if (len > 65535) return fieldError(c4, E4_RECORD_LEN, L4_DESC_CREATE_UNNAMED_TEMP, f.name, nullptr);
    // N(5,0) and N(5,4) pass. N(0,0) and N(5,5) are refused.
    if ((letter == 'N' || letter == 'F') && (len == 0 || (dec > 0 && dec >= len)))
      return fieldError(c4, E4_FIELD_TYPE, L4_DESC_FIELD_LENGTH, f.name, "length 0 or decimals not below it");

    unsigned char flags = 0;
    if (vfp && t->binary) flags |= kFieldFlagBinary;
    // r4autoIncrement takes precedence over r4null, because the two are tested as alternatives.
    if (f.nulls == r4autoIncrement) {
      if (++autoIncCount > 1) return fieldError(c4, E4_DATA, L4_DESC_AUTOINCREMENT_TWICE, f.name, nullptr);
      if (letter != 'B') return fieldError(c4, E4_DATA, L4_DESC_AUTOINCREMENT_TYPE, f.name, nullptr);
      flags |= kFieldFlagAutoInc;
      out->hasAutoIncrement = 1;
    } else if (f.nulls == r4null && vfp) {
      flags |= kFieldFlagNull;
      ++out->numNullable;
    }
    if (t->stored == 'M' || t->stored == 'G') out->hasMemo = 1;

    std::memcpy(d, name, 11);
    d[11] = static_cast<unsigned char>(t->stored);
    // The offset is the running record length, so fields are packed in list order with no gaps.
    x4put32le(d + 12, static_cast<uint32_t>(recLen));
    if (t->desc == DescLen::len16) {
      x4put16le(d + 16, static_cast<uint16_t>(len));
    } else {
      d[16] = static_cast<unsigned char>(len);
      d[17] = static_cast<unsigned char>(dec);
    }
    d[18] = flags;
    recLen += len;
  }
  int numDescriptors = count;
  if (out->numNullable > 0) {
    // The system field holding one null bit per nullable field.
    unsigned char* d = out->descriptors.data() + static_cast<size_t>(count) * kDbfDescriptorSize;
    // One bit per nullable field, rounded up to whole bytes: 9 nullable fields take 2 bytes.
    const unsigned len = (static_cast<unsigned>(out->numNullable) + 7) / 8;
    std::memcpy(d, "_NullFlags", 10);
    d[11] = '0';
    x4put32le(d + 12, static_cast<uint32_t>(recLen));
    d[16] = static_cast<unsigned char>(len);
    d[18] = kFieldFlagSystem | kFieldFlagBinary;
    recLen += len;
    ++numDescriptors;
  }
  out->descriptors.resize(static_cast<size_t>(numDescriptors) * kDbfDescriptorSize);
  out->numDescriptors = numDescriptors;
  // This is checked after _NullFlags, so its bytes are counted too.
  if (recLen >= 65535UL) return fieldError(c4, E4_RECORD_LEN, L4_DESC_CREATE_UNNAMED_TEMP, nullptr, nullptr);
  // 32 header bytes, 32 per descriptor and 1 terminator, plus 263 in Visual FoxPro style. Two
  // fields there give 64 + 33 + 263 = 360.
  const unsigned long headerLen = 32UL * static_cast<unsigned long>(numDescriptors) + 33 + (vfp ? kDbfBacklinkSize : 0);
  if (headerLen > 65535UL)
    return fieldError(c4, E4_RECORD_LEN, L4_DESC_TOO_MANY_FIELDS_TEMP, nullptr, nullptr);
  out->recLen = static_cast<unsigned>(recLen);
  out->headerLen = static_cast<unsigned>(headerLen);
  return 0;
}

void d4layoutHeader(const D4LAYOUT& layout, CODE4* c4, unsigned char header[kDbfHeaderSize]) {
  std::memset(header, 0, kDbfHeaderSize);
  if (layout.vfp) {
    // 0x31 marks a Visual FoxPro style file with an auto-incremented field.
    header[0] = layout.hasAutoIncrement ? 0x31 : 0x30;
    if (layout.hasMemo) header[28] = kTableFlagMemo;
  } else {
    // In FoxPro 2.x style, the version byte alone tells whether a memo file exists.
    header[0] = layout.hasMemo ? 0xF5 : 0x03;
  }
  dfile4stampDate(header);
  x4put16le(header + 8, static_cast<uint16_t>(layout.headerLen));
  x4put16le(header + 10, static_cast<uint16_t>(layout.recLen));
  if (layout.hasAutoIncrement) {
    header[12] = 1;
    // The first auto-increment value comes from the context and is stored as a double in bytes
    // 20-27.
    x4putDouble(header + 20, c4->autoIncrementStart);
  }
  // Only the low byte of the context's code page is stored.
  header[29] = static_cast<unsigned char>(c4->codePage);
}
