// The class layer's index handles: Index4 wraps an open INDEX4 (created or opened on a Data4) and
// Tag4 an open TAG4. Handles, not owners: copies refer to the same open index; close() ends it
// (the table's close ends the rest).
#pragma once

#include "engine/classes/data4.h"
#include "engine/index4/index4.h"

class Tag4info;

class Index4 {
 public:
  Index4() = default;
  explicit Index4(INDEX4* index) : index_(index) {}

  // i4create under the given name (null: the production index); returns the context's errorCode.
  int create(Data4& data, const char* name, const TAG4INFO* tags);
  int create(Data4& data, const char* name, const Tag4info& tags);
  // i4open; returns the context's errorCode (0 on success).
  int open(Data4& data, const char* name);
  int close();
  int reindex() { return i4reindex(index_); }
  int flush() { return i4flush(index_); }
  bool isValid() const { return index_ != nullptr; }
  INDEX4* index() const { return index_; }
  operator INDEX4*() const { return index_; }
  const char* fileName() const { return i4fileName(index_); }

 private:
  INDEX4* index_ = nullptr;
};

class Tag4 {
 public:
  Tag4() = default;
  explicit Tag4(TAG4* tag) : tag_(tag) {}
  Tag4(Data4& data, const char* name) { init(data, name); }

  // d4tag: binds the handle to the tag of that name (null name: the default tag); 0 or the
  // context's errorCode.
  int init(Data4& data, const char* name);
  bool isValid() const { return tag_ != nullptr; }
  TAG4* tag() const { return tag_; }
  operator TAG4*() const { return tag_; }
  const char* alias() const { return t4alias(tag_); }
  const char* expr() const { return t4exprSource(tag_); }
  const char* filter() const { return t4filterSource(tag_); }
  int unique() const { return t4unique(tag_); }
  int uniqueSet(short unique) { return t4uniqueSet(tag_, unique); }

 private:
  TAG4* tag_ = nullptr;
};
