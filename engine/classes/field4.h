// The class layer's fields: Str4, the base whose virtual slots (value as long, changed, decimals,
// binary-numeric test, length, lock check, maximum, pointer, text) carry assignLong, assignDouble,
// assign and set; Field4, one field of an open table; Field4memo, a memo field's contents.
#pragma once

#include "engine/classes/data4.h"
#include "engine/data4/field4.h"
#include "engine/memo4/memo4.h"

class Str4 {
 public:
  virtual ~Str4() = default;

  virtual long getLong() { return 0; }
  virtual int changed() { return 0; }
  virtual int decimals() { return 0; }
  virtual int isBinaryNumeric() { return 0; }
  virtual unsigned long len() { return 0; }
  virtual int lockCheck() { return 0; }
  virtual unsigned long maximum() { return len(); }
  virtual char* ptr() { return nullptr; }
  // The value as zero-terminated text in a buffer of the object's (reused by the next call).
  virtual const char* str() { return nullptr; }

  // Binary numeric fields store the value in their own encoding; others get right-aligned digits
  // (zero padded with zeroPad), ended by a zero byte when shorter than the maximum.
  int assignLong(long value, int newLength = -1, int zeroPad = 0);
  // Binary numeric fields store the value in their own encoding; others get c4dtoa45 text with the
  // given decimals (the field's own when negative).
  int assignDouble(double value, int newLength = -1, int decimals = -1);
  // Blank-fills when the field is longer than n, then copies at most the field's length.
  int assign(const char* bytes, unsigned long n);
  int assign(const char* text);
  // Fills the field with one character.
  int set(int ch);

 protected:
  // Stores a value into a binary numeric field in its encoding (default: a 32-bit integer).
  virtual int storeBinaryLong(long value);
  virtual int storeBinaryDouble(double value);
};

class Field4 : public Str4 {
 public:
  Field4() = default;
  Field4(Data4& data, const char* name) { init(data, name); }
  Field4(Data4& data, int number) { init(data, number); }
  int init(Data4& data, const char* name);
  int init(Data4& data, int number);
  bool isValid() const { return field_ != nullptr; }
  FIELD4* field() const { return field_; }
  operator FIELD4*() const { return field_; }

  long getLong() override { return f4long(field_); }
  int changed() override;
  int decimals() override { return f4decimals(field_); }
  int isBinaryNumeric() override { return field_ ? f4isBinaryNumeric(field_) : 0; }
  unsigned long len() override { return f4len(field_); }
  int lockCheck() override;
  char* ptr() override { return f4ptr(field_); }
  const char* str() override;

  double getDouble() { return f4double(field_); }
  int assignWide(const char16_t* text) { return f4assignWide(field_, text); }
  int assignField(const Field4& from);
  int blank() { return f4blank(field_); }
  int isNull() { return f4null(field_); }
  char type() { return static_cast<char>(f4type(field_)); }
  const char* name() { return f4name(field_); }
  using Str4::assign;

 protected:
  int storeBinaryLong(long value) override { return f4assignLong(field_, value); }
  int storeBinaryDouble(double value) override { return f4assignDouble(field_, value); }

  FIELD4* field_ = nullptr;
  char text_[257] = {0};
};

class Field4memo : public Field4 {
 public:
  Field4memo() = default;
  Field4memo(Data4& data, const char* name) : Field4(data, name) {}
  Field4memo(Data4& data, int number) : Field4(data, number) {}

  int changed() override;
  unsigned long len() override { return f4memoLen(field_); }
  char* ptr() override { return f4memoPtr(field_); }
  const char* str() override { return f4memoStr(field_); }
  int setLen(unsigned long n);
  int assign(const char16_t* text) { return f4memoAssign(field_, text); }
  int assign(const char* bytes, unsigned long n);
  int free() { return f4memoFree(field_); }
};
