// The read-only engine context of the validator and the tools, and the exclusive one of the repair.
#include "imagedb/read_context.h"

namespace VELD_DB {

namespace {

void InitCatalogContext(CODE4* c4) {
  code4init(c4);
  c4->errOff = 1;
  c4->singleOpen = 0;
  c4->compatibility = 30;
  c4->autoOpen = 0;
  c4->errDefaultUnique = 20;  // as the catalog opens its tables, so unique tags read as they were made
}

}  // namespace

ReadOnlyContext::ReadOnlyContext() {
  InitCatalogContext(&c4_);
  c4_.readOnly = 1;
}

ReadOnlyContext::~ReadOnlyContext() { code4initUndo(&c4_); }

ExclusiveContext::ExclusiveContext() {
  InitCatalogContext(&c4_);
  c4_.safety = 0;
  c4_.accessMode = OPEN4_DENY_RW;
}

ExclusiveContext::~ExclusiveContext() {
  code4closeAll(&c4_);
  code4initUndo(&c4_);
}

}  // namespace VELD_DB
