// The class layer's tag definition list: Tag4info grows a TAG4INFO array (kept ended by a null-name
// entry) for i4create and d4create, owning a copy of every text; names are upper-cased and cut to
// 10 characters as they are added.
#pragma once

#include "engine/classes/code4.h"
#include "engine/classes/data4.h"
#include "engine/index4/d4keys.h"

class Index4;

class Tag4info {
 public:
  explicit Tag4info(Code4& code);
  explicit Tag4info(Data4& data);
  ~Tag4info();
  Tag4info(const Tag4info&) = delete;
  Tag4info& operator=(const Tag4info&) = delete;

  // Adds a definition: 0, or -1 when the context holds an error or memory runs out (nothing is
  // added then).
  int add(const char* name, const char* expression, const char* filter = nullptr, short unique = 0,
          unsigned short descending = 0);
  // Appends the definitions of every tag of an open index: 0 or -1.
  int add_index_tags(Index4& index);
  // Removes entry i (from 0): 0, or -1 when there is no such entry.
  int del(int i);
  void free();

  int numTags() const { return size_; }
  const char* getName(int i) const { return valid(i) ? tags_[i].name : nullptr; }
  const char* getExpr(int i) const { return valid(i) ? tags_[i].expression : nullptr; }
  const char* getFilter(int i) const { return valid(i) ? tags_[i].filter : nullptr; }
  short getUniqueKey(int i) const { return valid(i) ? tags_[i].unique : 0; }
  unsigned short getDescendKey(int i) const { return valid(i) ? tags_[i].descending : 0; }
  const TAG4INFO* tags() const { return tags_; }
  operator const TAG4INFO*() const { return tags_; }

 private:
  bool valid(int i) const { return i >= 0 && i < size_; }
  void freeEntry(TAG4INFO& e);
  CODE4* c4_;
  TAG4INFO* tags_ = nullptr;  // size_ entries and the null-name terminator
  int size_ = 0;
};
