// The class layer's table handle: Data4 wraps a DATA4 for the image database. It is a handle, not
// an owner: copies refer to the same open table, close() ends it (code4initUndo closes the rest).
#pragma once

#include "engine/classes/code4.h"
#include "engine/classes/field4info.h"
#include "engine/data4/data4.h"
#include "engine/data4/field4.h"

class Data4 {
 public:
  Data4() = default;
  explicit Data4(DATA4* data) : data_(data) {}
  Data4(Code4& code, const char* name) { open(code, name); }

  // d4create with no tags unless given; returns the context's errorCode (0 on success).
  int create(Code4& code, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags = nullptr);
  int create(Code4& code, const char* name, const Field4info& fields, const TAG4INFO* tags = nullptr) {
    return create(code, name, fields.fields(), tags);
  }
  // d4open; returns the context's errorCode (0 on success).
  int open(Code4& code, const char* name);
  int close();
  bool isValid() const { return data_ != nullptr; }
  DATA4* data() const { return data_; }
  operator DATA4*() const { return data_; }

  int append() { return d4append(data_); }
  int appendStart(int useMemo = 0) { return d4appendStart(data_, useMemo); }
  int appendBlank() { return d4appendBlank(data_); }
  int blank() { return d4blank(data_); }
  int go(long recNo) { return d4go(data_, recNo); }
  int goEof() { return d4goEof(data_); }
  int top() { return d4top(data_); }
  int bottom() { return d4bottom(data_); }
  int skip(long n = 1) { return d4skip(data_, n); }
  int write(long recNo = -1) { return d4write(data_, recNo); }
  int update() { return d4update(data_); }
  int flush() { return d4flush(data_); }
  int pack() { return d4pack(data_); }
  int lock(long recNo) { return d4lock(data_, recNo); }
  int lockAppend() { return d4lockAppend(data_); }
  int lockAll() { return d4lockAll(data_); }
  int unlock() { return d4unlock(data_); }
  int changed(int flag = -1) { return d4changed(data_, flag); }
  int deleted() { return d4deleted(data_); }
  void deleteRec() { d4delete(data_); }
  void recall() { d4recall(data_); }
  int eof() { return d4eof(data_); }
  int bof() { return d4bof(data_); }
  long recCount() { return d4recCount(data_); }
  long recNo() { return d4recNo(data_); }
  char* record() { return d4record(data_); }
  int numFields() { return d4numFields(data_); }
  const char* alias() { return d4alias(data_); }
  int aliasSet(const char* alias) { return d4aliasSet(data_, alias); }
  int fieldNumber(const char* name) { return d4fieldNumber(data_, name); }

 private:
  DATA4* data_ = nullptr;
};
