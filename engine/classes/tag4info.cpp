// Tag4info: the growing tag definition list of the class layer.
#include "engine/classes/tag4info.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/classes/index4.h"
#include "engine/code4/error4loc.h"

namespace {

// Builds a TAG4INFO list for index or table creation and owns every text in it. add grows the
// array with realloc to hold the new entry plus a null-name terminator. It copies the name
// (upper-cased, at most 10 characters in a zeroed 11-byte buffer), the expression and the filter,
// then rewrites the terminator. del frees one entry and shifts the rest down, and add_index_tags
// copies the definitions of an open index's tags through add.
char* copyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* out = static_cast<char*>(std::malloc(n));
  if (out) std::memcpy(out, text, n);
  return out;
}

}  // namespace

Tag4info::Tag4info(Code4& code) : c4_(code.c4()) {
  if (!code.isValid()) error4(nullptr, E4_PARM, L4_TAG4INFO_TAG4INFO);
}

Tag4info::Tag4info(Data4& data) : c4_(data.data() ? data.data()->c4 : nullptr) {
  if (!c4_) error4(nullptr, E4_PARM, L4_TAG4INFO_TAG4INFO);
}

Tag4info::~Tag4info() { free(); }

void Tag4info::freeEntry(TAG4INFO& e) {
  std::free(const_cast<char*>(e.name));
  std::free(const_cast<char*>(e.expression));
  std::free(const_cast<char*>(e.filter));
}

void Tag4info::free() {
  for (int i = 0; i < size_; ++i) freeEntry(tags_[i]);
  std::free(tags_);
  tags_ = nullptr;
  size_ = 0;
}

int Tag4info::add(const char* name, const char* expression, const char* filter, short unique,
                  unsigned short descending) {
  // Refuses to add while the context holds a negative error code, so one failure in a series of
  // adds stops the adds that follow.
  if (!c4_ || c4_->errorCode < 0) return -1;
  if (!name || !expression) return error4(c4_, E4_PARM_NULL, L4_TAG4INFO_ADD);
  // Room for the new entry and the terminator.
  auto* bigger = static_cast<TAG4INFO*>(std::realloc(tags_, sizeof(TAG4INFO) * (size_ + 2)));
  if (!bigger) return -1;
  tags_ = bigger;
  char* stored = static_cast<char*>(std::calloc(1, 11));
  char* expr = copyText(expression);
  char* filt = copyText(filter);
  if (!stored || !expr || (filter && !filt)) {
    std::free(stored);
    std::free(expr);
    std::free(filt);
    // On a failed allocation the grown array keeps its old entries and the terminator is rewritten
    // at size_, so the list still ends where it did.
    tags_[size_] = TAG4INFO{nullptr, nullptr, nullptr, 0, 0};
    return -1;
  }
  for (int i = 0; i < 10 && name[i]; ++i) stored[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  tags_[size_] = TAG4INFO{stored, expr, filt, unique, descending};
  ++size_;
  tags_[size_] = TAG4INFO{nullptr, nullptr, nullptr, 0, 0};
  return 0;
}

int Tag4info::add_index_tags(Index4& index) {
  INDEX4* i4 = index.index();
  if (!i4) return error4(c4_, E4_PARM_NULL, L4_TAG4INFO_ADDINDEXTAGS);
  for (TAG4* t = i4->tags; t; t = t->next) {
    const unsigned short descending = t->descending ? 10 : 0;
    if (add(t4alias(t), t4exprSource(t), t4filterSource(t), static_cast<short>(t4unique(t)), descending) != 0)
      return -1;
  }
  return 0;
}

int Tag4info::del(int i) {
  if (!valid(i)) return -1;
  freeEntry(tags_[i]);
  // Moves size_ - i entries: those after i plus the terminator at size_. With size_ 3 and i 1,
  // entries 2 and 3 move to positions 1 and 2.
  std::memmove(&tags_[i], &tags_[i + 1], sizeof(TAG4INFO) * (size_ - i));  // the terminator moves too
  --size_;
  return 0;
}
