// Data4: create, open and close of the class layer's table handle.
#include "engine/classes/data4.h"

#include "engine/code4/error4loc.h"

// Binds the Data4 handle to a table created or opened through a live Code4 and reports the
// context's errorCode. close clears the handle, so a second close returns 0.
int Data4::create(Code4& code, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags) {
  if (!code.isValid()) return error4(nullptr, E4_PARM, L4_DATA4_CREATE);
  data_ = d4create(code.c4(), name, fields, tags);
  return code.errorCode();
}

int Data4::open(Code4& code, const char* name) {
  if (!code.isValid()) return error4(nullptr, E4_PARM, L4_DATA4_OPEN);
  data_ = d4open(code.c4(), name);
  return code.errorCode();
}

int Data4::close() {
  if (!data_) return 0;
  const int rc = d4close(data_);
  data_ = nullptr;
  return rc;
}
