// The read-only engine context of the validator and the tools.
#include "imagedb/read_context.h"

namespace VELD_DB {

ReadOnlyContext::ReadOnlyContext() {
  code4init(&c4_);
  c4_.errOff = 1;
  c4_.singleOpen = 0;
  c4_.compatibility = 30;
  c4_.readOnly = 1;
  c4_.autoOpen = 0;
  c4_.errDefaultUnique = 20;  // as the catalog opens its tables, so unique tags read as they were made
}

ReadOnlyContext::~ReadOnlyContext() { code4initUndo(&c4_); }

}  // namespace VELD_DB
