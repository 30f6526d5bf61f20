// Str4's assignments built on its slots, Field4's slots over an f4 field handle (with the text
// forms of B, I, T and Y fields), and Field4memo over the memo operations.
#include "engine/classes/field4.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/code4/error4loc.h"

int Str4::storeBinaryLong(long value) {
  char* p = ptr();
  if (!p) return -1;
  const int32_t v = static_cast<int32_t>(value);
  std::memcpy(p, &v, sizeof v);
  return 0;
}

int Str4::storeBinaryDouble(double value) {
  char* p = ptr();
  if (!p || len() < sizeof value) return -1;
  std::memcpy(p, &value, sizeof value);
  return 0;
}

int Str4::assignLong(long value, int, int zeroPad) {
  if (int rc = lockCheck()) return rc;
  changed();
  if (isBinaryNumeric()) return storeBinaryLong(value);
  char* p = ptr();
  if (!p) return -1;
  const unsigned long n = len();
  // The width is negated to ask for zero padding; in either case the digits are placed within the
  // field's len() bytes.
  c4ltoa45(value, p, zeroPad ? -static_cast<int>(n) : static_cast<int>(n));
  // A zero byte is written only when the field's maximum leaves room after the written length.
  if (n < maximum()) p[n] = 0;
  return 0;
}

int Str4::assignDouble(double value, int, int decimalsWanted) {
  if (int rc = lockCheck()) return rc;
  changed();
  if (isBinaryNumeric()) return storeBinaryDouble(value);
  char* p = ptr();
  if (!p) return -1;
  c4dtoa45(value, p, static_cast<int>(len()), decimalsWanted < 0 ? decimals() : decimalsWanted);
  return 0;
}

int Str4::assign(const char* bytes, unsigned long n) {
  if (int rc = lockCheck()) return rc;
  changed();
  char* p = ptr();
  if (!p) return -1;
  const unsigned long size = len();
  // Blank-fills only when n is shorter than the field, so the bytes after the copied value become
  // spaces; the copy below never writes more than the field's length.
  if (size > n) std::memset(p, ' ', size);
  if (bytes) std::memcpy(p, bytes, n < size ? n : size);
  return 0;
}

int Str4::assign(const char* text) { return assign(text, text ? std::strlen(text) : 0); }

int Str4::set(int ch) {
  if (int rc = lockCheck()) return rc;
  changed();
  char* p = ptr();
  if (!p) return -1;
  std::memset(p, ch, len());
  return 0;
}

int Field4::init(Data4& data, const char* name) {
  field_ = d4field(data.data(), name);
  return field_ ? 0 : -1;
}

int Field4::init(Data4& data, int number) {
  field_ = d4fieldJ(data.data(), number);
  return field_ ? 0 : -1;
}

int Field4::changed() {
  if (!field_) return error4(nullptr, E4_PARM_NULL, L4_FIELD4_INIT);
  return f4assignPtr(field_) ? 0 : -1;
}

int Field4::lockCheck() {
  if (!field_) return error4(nullptr, E4_PARM_NULL, L4_STR4_LOCKCHECK);
  DATA4* data = field_->data;
  // The check passes when enforcement is off, when no record is current (recNo <= 0) or when that
  // record is locked. In every other case E4_LOCK is reported with the alias and field name.
  if (!data->c4->lockEnforce || data->recNo <= 0 || d4locked(data, data->recNo)) return 0;
  return error4describe(data->c4, E4_LOCK, L4_STR4_LOCKCHECK, data->alias, field_->name, nullptr);
}

int Field4::assignField(const Field4& from) {
  if (!field_ || !from.field_) return error4(nullptr, E4_PARM_NULL, L4_STR4_ASSIGN);
  return f4assignN(field_, f4ptr(from.field_), from.field_->len);
}

namespace {

// Positions for the integer part of a value, its sign and its point: floor(log10 |v|) + 2, one more
// when negative, 2 for values below 1 (the "0" before the point).
int doubleWidth(double v) {
  const double mag = std::fabs(v);
  // For -123.4: mag is 123.4, log10 is about 2.09, digits is 3, and the width is 3 + 1 + 1 = 5.
  // For 0.5, digits is 1 and the width is 2.
  const int digits = mag >= 1.0 ? static_cast<int>(std::floor(std::log10(mag))) + 1 : 1;
  return digits + 1 + (v < 0 ? 1 : 0);
}

}  // namespace

const char* Field4::str() {
  if (!field_) return nullptr;
  switch (field_->type) {
    case 'B': {
      const double v = f4double(field_);
      if (!std::isfinite(v) || std::fabs(v) >= 1e250) {
        std::strcpy(text_, "*");
        return text_;
      }
      // Adding the decimals gives the full width: with two decimals, 123.45 needs 3 + 1 + 2 = 6
      // positions.
      int width = doubleWidth(v) + field_->dec;
      // The width is capped at 256 so the terminator written at text_[width] stays inside the
      // 257-byte buffer.
      if (width > 256) width = 256;
      c4dtoa45(v, text_, width, field_->dec);
      text_[width] = 0;
      return text_;
    }
    case 'I': {
      const long v = f4long(field_);
      int width = 1;
      // Digits are counted by repeated division by ten: for -305 the loop runs twice (-30, -3),
      // giving width 3, and the sign makes it 4.
      for (long x = v / 10; x != 0; x /= 10) ++width;
      if (v < 0) ++width;
      c4ltoa45(v, text_, width);
      text_[width] = 0;
      return text_;
    }
    case 'T': std::strncpy(text_, f4dateTime(field_), 256); return text_;
    case 'Y': std::strncpy(text_, f4currency(field_, 2), 256); return text_;
    default: {
      const unsigned n = field_->len < 256 ? field_->len : 256;
      std::memcpy(text_, f4ptr(field_), n);
      text_[n] = 0;
      return text_;
    }
  }
}

int Field4memo::changed() {
  if (!field_) return error4(nullptr, E4_PARM_NULL, L4_FIELD4_INIT);
  // When the field has a memo part, its contents are read before being flagged changed; if the
  // read fails, its code is returned and nothing is flagged.
  if (field_->memo) {
    if (int rc = f4memoRead(field_)) return rc;
    field_->memo->isChanged = 1;
  }
  return f4assignPtr(field_) ? 0 : -1;
}

int Field4memo::setLen(unsigned long n) {
  // Lengths at or above kMemoSizeLimit are refused before the narrowing cast to unsigned.
  if (n >= kMemoSizeLimit) return error4(field_ ? field_->data->c4 : nullptr, E4_PARM, L4_FIELD4MEMO_SETLEN);
  return f4memoSetLen(field_, static_cast<unsigned>(n));
}

int Field4memo::assign(const char* bytes, unsigned long n) {
  if (n >= kMemoSizeLimit) return error4(field_ ? field_->data->c4 : nullptr, E4_PARM, L4_DESC_MEMO_SIZE);
  return f4memoAssignN(field_, bytes, static_cast<unsigned>(n));
}
