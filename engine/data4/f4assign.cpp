// Writing fields: blank values, raw bytes, text, wide text, integers, doubles and currency, each in
// the stored encoding of the field's type. Every write goes through f4assignPtr.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/data4/data4bytes.h"
#include "engine/data4/data4desc.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"

namespace {

// Runs the field check, then refuses when the context already holds an error. Returns the check's
// code or -1.
int entry(FIELD4* field, long location) {
  if (int rc = f4check(field, location)) return rc;
  return field->c4->errorCode < 0 ? -1 : 0;
}

// Raises a parameter error naming the field, its one-letter type and the text of the calling
// function's location.
int unsupported(FIELD4* field, long location) {
  const char type[2] = {field->type, 0};
  return error4describe(field->c4, E4_PARM, L4_DESC_FIELD_FUNCTION_TYPE, field->name, type,
                        error4text(field->c4, location));
}

// The field pointer for a write, or null with the error already raised.
char* target(FIELD4* field) { return f4assignPtr(field); }

// Returns the context's code when negative, otherwise -1, so callers always return a negative
// value after target fails.
int failed(FIELD4* field) { return field->c4->errorCode < 0 ? field->c4->errorCode : -1; }

bool isText(char type) { return type == 'C' || type == 'N' || type == 'F' || type == 'D' || type == 'L'; }

// Saturates at the int32 range, and NaN becomes 0. For example, 3e9 gives INT32_MAX and -2.7 gives
// -2.
int32_t clampInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);  // truncated toward zero
}

// Exact decimal text to currency units (amount * 10000); false when it is not a number.
bool parseCurrency(const char* text, int64_t* out) {
  while (*text == ' ') ++text;
  bool neg = false;
  if (*text == '-' || *text == '+') neg = *text++ == '-';
  int64_t units = 0;
  int decimals = -1;
  bool any = false;
  for (; *text; ++text) {
    // Only the first '.' starts the fraction. A second '.' or any other non-digit ends the number,
    // and what was read so far is kept.
    if (*text == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (*text < '0' || *text > '9') break;
    any = true;
    // Digits past the fourth decimal are dropped, not rounded.
    if (decimals >= 4) continue;
    if (units > (INT64_MAX - 9) / 10) return false;
    units = units * 10 + (*text - '0');
    if (decimals >= 0) ++decimals;
  }
  // Scales to exactly four decimals. For example, "12.5" reads 125 with one decimal, and three
  // multiplications give 125000. Overflow makes the whole parse fail.
  for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) {
    if (units > INT64_MAX / 10) return false;
    units *= 10;
  }
  *out = neg ? -units : units;
  // Text with no digit at all, such as "." or "-", is not a number.
  return any;
}

}  // namespace

// Non-VFP files, VFP text types not marked binary, and 10-byte memo references are blanked with
// spaces. A VFP six-byte '2' field gets three fixed little-endian 16-bit values, and every other
// VFP form gets zero bytes.
void f4blankInto(const FIELD4* field, char* buf) {
  char* p = buf + field->offset;
  const bool vfp = dfile4isVfp(field->data->dataFile);
  if (!vfp || (isText(field->type) && field->binary != 1) || (field->len == 10 && d4descIsMemo(field->type))) {
    std::memset(p, ' ', field->len);
  } else if (field->type == '2' && field->len == 6) {
    x4put16le(p, 1899);
    x4put16le(p + 2, 12);
    x4put16le(p + 4, 30);
  } else {
    std::memset(p, 0, field->len);
  }
}

int f4blank(FIELD4* field) {
  if (int rc = entry(field, L4_F4BLANK)) return rc;
  if (!target(field)) return failed(field);
  f4blankInto(field, field->data->record);
  return 0;
}

int f4assignN(FIELD4* field, const char* bytes, unsigned n) {
  if (int rc = entry(field, L4_F4ASSIGNN)) return rc;
  if (n > 0 && !bytes) return error4(field->c4, E4_PARM_NULL, L4_F4ASSIGNN);
  char* p = target(field);
  if (!p) return failed(field);
  // Input of at most the field's length is laid over the field's blank value, so the rest of the
  // field is blank. Longer input is cut to the field length without blanking.
  if (n <= field->len) {
    f4blankInto(field, field->data->record);
    std::memcpy(p, bytes, n);
  } else {
    std::memcpy(p, bytes, field->len);
  }
  return 0;
}

int f4assign(FIELD4* field, const char* text) {
  if (int rc = entry(field, L4_F4ASSIGN)) return rc;
  if (!text) return error4(field->c4, E4_PARM_NULL, L4_F4ASSIGN);
  const size_t n = std::strlen(text);
  if (field->type != 'N' && field->type != 'F')
    return f4assignN(field, text, n > field->len ? field->len + 1u : static_cast<unsigned>(n));
  char* p = target(field);
  if (!p) return failed(field);
  // N and F values are right-aligned. For example, with len 6, "12.5" becomes "  12.5", while
  // longer text keeps its first len characters.
  std::memset(p, ' ', field->len);
  if (n > field->len)
    std::memcpy(p, text, field->len);
  else
    std::memcpy(p + field->len - n, text, n);
  return 0;
}

int f4assignWideN(FIELD4* field, const char16_t* text, unsigned chars) {
  if (int rc = entry(field, L4_F4ASSIGNWIDE)) return rc;
  if (!text && chars) return error4(field->c4, E4_PARM_NULL, L4_F4ASSIGNWIDE);
  if (field->type != 'W' && field->type != 'O') return unsupported(field, L4_F4ASSIGNWIDE);
  const unsigned long bytes = 2ul * chars;
  int rc = f4assignN(field, reinterpret_cast<const char*>(text),
                     bytes > field->len ? field->len + 1u : static_cast<unsigned>(bytes));
  if (rc != 0 || field->type != 'O') return rc;
  // An 'O' field keeps a character count in its last two bytes, written over any text that reached
  // them. For example, len 10 gives room 4, so assigning 6 characters stores a count of 4.
  const unsigned room = field->len >= 2 ? (field->len - 2u) / 2u : 0;
  x4put16le(field->data->record + field->offset + field->len - 2, static_cast<uint16_t>(chars < room ? chars : room));
  return 0;
}

int f4assignWide(FIELD4* field, const char16_t* text) {
  // With null text, a failed field check returns -1; otherwise a null-parameter error is raised.
  if (!text) return f4check(field, L4_F4ASSIGNWIDE) ? -1 : error4(field->c4, E4_PARM_NULL, L4_F4ASSIGNWIDE);
  unsigned chars = 0;
  while (text[chars] && chars < 0x7FFFFFFFu) ++chars;
  return f4assignWideN(field, text, chars);
}

int f4assignInt(FIELD4* field, int value) {
  if (int rc = entry(field, L4_F4ASSIGNINT)) return rc;
  switch (field->type) {
    case 'I':
    case 'P': {
      char* p = target(field);
      if (!p) return failed(field);
      x4put32le(p, static_cast<uint32_t>(value));
      return 0;
    }
    case 'Q':
    case 'R': {
      char* p = target(field);
      if (!p) return failed(field);
      x4put16le(p, static_cast<uint16_t>(value));
      return 0;
    }
    case 'B':
    case 'Y': return f4assignDouble(field, value);
    case 'D': case 'G': case 'L': case 'M': case 'T': case '0': return unsupported(field, L4_F4ASSIGNINT);
    default: return f4assignLong(field, value);
  }
}

int f4assignLong(FIELD4* field, long value) {
  if (int rc = entry(field, L4_F4ASSIGNLONG)) return rc;
  switch (field->type) {
    case 'I': case 'P': {
      char* p = target(field);
      if (!p) return failed(field);
      x4put32le(p, static_cast<uint32_t>(value));
      return 0;
    }
    case 'Q': case 'R': return f4assignInt(field, static_cast<int>(value));
    case 'B': return f4assignDouble(field, static_cast<double>(value));
    case 'D': {
      char* p = target(field);
      if (!p) return failed(field);
      date4assign(p, value);
      return 0;
    }
    case 'M':
    case 'G': {
      char* p = target(field);
      if (!p) return failed(field);
      // Uses the same two forms of block reference that d4verify's memo check reads: 4 binary
      // bytes, or text the width of the field.
      if (field->len == 4)
        x4put32le(p, static_cast<uint32_t>(value));
      else
        c4ltoa45(value, p, field->len);
      return 0;
    }
    case 'L': case 'T': case '0': return unsupported(field, L4_F4ASSIGNLONG);
    default: {
      // A numeric field with decimals goes through f4assignDouble so that its decimal places are
      // written.
      if (field->dec > 0) return f4assignDouble(field, static_cast<double>(value));
      char* p = target(field);
      if (!p) return failed(field);
      c4ltoa45(value, p, field->len);
      return 0;
    }
  }
}

int f4assignDouble(FIELD4* field, double value) {
  if (int rc = entry(field, L4_F4ASSIGNDOUBLE)) return rc;
  switch (field->type) {
    case 'B': {
      char* p = target(field);
      if (!p) return failed(field);
      x4putDouble(p, value);
      return 0;
    }
    case 'D': {
      char* p = target(field);
      if (!p) return failed(field);
      // Values that are not finite, or whose magnitude is 1e9 or more, become day 0, which
      // date4assign writes as blanks. Fractions are truncated toward zero.
      date4assign(p, std::isfinite(value) && std::fabs(value) < 1e9 ? static_cast<long>(value) : 0);
      return 0;
    }
    case 'I': {
      char* p = target(field);
      if (!p) return failed(field);
      x4put32le(p, static_cast<uint32_t>(clampInt32(value)));
      return 0;
    }
    case 'Y': {
      char text[64];
      // Goes through text rounded to four decimals, so a double is parsed exactly like text input.
      // A non-finite value stores 0.
      std::snprintf(text, sizeof text, "%.4f", std::isfinite(value) ? c4roundHalfAway(value, 4) : 0.0);
      return f4assignCurrency(field, text);
    }
    case 'L': case 'T': case 'W': case 'O': case 'P': case 'Q': case 'R': case '0':
    case '1': case '2': case '3': case '4': case '6': case 'M': case 'G':
      return unsupported(field, L4_F4ASSIGNDOUBLE);
    default: {
      char* p = target(field);
      if (!p) return failed(field);
      c4dtoa45(value, p, field->len, field->dec);  // overflow leaves '*' and is not an error
      return 0;
    }
  }
}

int f4assignCurrency(FIELD4* field, const char* text) {
  if (int rc = entry(field, L4_F4ASSIGNCURRENCY)) return rc;
  if (!text) return error4(field->c4, E4_PARM_NULL, L4_F4ASSIGNCURRENCY);
  if (field->type != 'Y') return f4assign(field, text);
  int64_t units = 0;
  // Text that is not a number stores 0 rather than raising an error.
  if (!parseCurrency(text, &units)) units = 0;
  char* p = target(field);
  if (!p) return failed(field);
  x4put64le(p, units);
  return 0;
}

// Writes one character through f4assignN, so the rest of the field takes its blank value.
int f4assignChar(FIELD4* field, int ch) {
  if (int rc = entry(field, L4_F4ASSIGNCHAR)) return rc;
  const char c = static_cast<char>(ch);
  return f4assignN(field, &c, 1);
}
