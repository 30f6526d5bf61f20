// Index4 and Tag4: creating, opening and closing indexes and finding tags through the class layer.
#include "engine/classes/index4.h"

#include "engine/classes/tag4info.h"
#include "engine/code4/error4loc.h"

namespace {

// Binds Index4 to an index created or opened on a table, and Tag4 to a named or default tag. Each
// call reads its result from the table's context through resultOf, which yields the context's
// errorCode or 0. If create or open gets no handle while the context shows no error, it reports
// -1. close clears the handle only when i4close returns 0.
int resultOf(DATA4* data) { return data && data->c4->errorCode ? data->c4->errorCode : 0; }

}  // namespace

int Index4::create(Data4& data, const char* name, const TAG4INFO* tags) {
  if (!data.data()) return error4(nullptr, E4_PARM_NULL, L4_INDEX4_CREATE);
  index_ = i4create(data.data(), name, tags);
  const int rc = resultOf(data.data());
  return index_ || rc ? rc : -1;
}

int Index4::create(Data4& data, const char* name, const Tag4info& tags) { return create(data, name, tags.tags()); }

int Index4::open(Data4& data, const char* name) {
  if (!data.data()) return error4(nullptr, E4_PARM_NULL, L4_INDEX4_OPEN);
  index_ = i4open(data.data(), name);
  const int rc = resultOf(data.data());
  return index_ || rc ? rc : -1;
}

int Index4::close() {
  const int rc = index_ ? i4close(index_) : 0;
  if (rc == 0) index_ = nullptr;
  return rc;
}

int Tag4::init(Data4& data, const char* name) {
  tag_ = name ? d4tag(data.data(), name) : d4tagDefault(data.data());
  return tag_ ? 0 : resultOf(data.data());
}
