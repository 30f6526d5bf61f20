// Field4info: the growing field definition list of the class layer.
#include "engine/classes/field4info.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/code4/error4loc.h"

// Builds a malloc-owned FIELD4INFO list for table creation. add grows the array with realloc to
// exactly the new entry plus the null-name terminator, stores the name in a calloc'd 11-byte
// buffer, and rewrites the terminator after each entry. free releases every name and the array and
// resets both counts, and the destructor calls it. The constructor only reports an unusable
// context; it still keeps the context pointer.
Field4info::Field4info(Code4& code) : c4_(code.c4()) {
  if (!code.isValid()) error4(nullptr, E4_PARM, L4_FIELD4INFO_FIELD4INFO);
}

Field4info::~Field4info() { free(); }

void Field4info::free() {
  for (int i = 0; i < size_; ++i) std::free(fields_[i].name);
  std::free(fields_);
  fields_ = nullptr;
  size_ = capacity_ = 0;
}

int Field4info::add(const char* name, char type, int len, int dec, unsigned short nulls) {
  if (!name) return error4(c4_, E4_PARM_NULL, L4_FIELD4INFO_ADD);
  // Room for the new entry and the terminator.
  if (size_ + 2 > capacity_) {
    const int grown = size_ + 2;
    FIELD4INFO* bigger = static_cast<FIELD4INFO*>(std::realloc(fields_, sizeof(FIELD4INFO) * grown));
    if (!bigger) return -1;
    fields_ = bigger;
    capacity_ = grown;
  }
  char* stored = static_cast<char*>(std::calloc(1, 11));
  if (!stored) return -1;
  for (int i = 0; i < 10 && name[i] && name[i] != ' '; ++i)
    stored[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  fields_[size_] = FIELD4INFO{stored, static_cast<short>(type), static_cast<unsigned short>(len),
                              static_cast<unsigned short>(dec), nulls};
  ++size_;
  fields_[size_] = FIELD4INFO{nullptr, 0, 0, 0, 0};
  return 0;
}
