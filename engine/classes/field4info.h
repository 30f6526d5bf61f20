// The class layer's field definition list: Field4info grows a FIELD4INFO array (kept ended by a
// null-name entry) for d4create, normalising each name as it is added.
#pragma once

#include "engine/classes/code4.h"
#include "engine/data4/data4.h"

class Field4info {
 public:
  explicit Field4info(Code4& code);
  ~Field4info();
  Field4info(const Field4info&) = delete;
  Field4info& operator=(const Field4info&) = delete;

  // Adds a field: the name keeps at most 10 characters, is cut at the first blank and upper-cased.
  // 0, or -1 when memory runs out (or the list is not usable).
  int add(const char* name, char type, int len = 0, int dec = 0, unsigned short nulls = 0);
  void free();
  int numFields() const { return size_; }
  const FIELD4INFO* fields() const { return fields_; }
  operator const FIELD4INFO*() const { return fields_; }

 private:
  CODE4* c4_;
  FIELD4INFO* fields_ = nullptr;  // size_ entries and the null-name terminator
  int size_ = 0;
  int capacity_ = 0;
};
