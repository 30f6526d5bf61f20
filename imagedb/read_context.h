// An engine context for reading a catalog's files without changing them: errors recorded but not
// shown, Visual FoxPro style files, shared opens, nothing opened automatically, every file
// read-only. Used by the validator and by the catalog tools. And its writing twin for the repair.
#pragma once

#include "engine/engine.h"

namespace VELD_DB {

class ReadOnlyContext {
 public:
  ReadOnlyContext();
  ~ReadOnlyContext();
  ReadOnlyContext(const ReadOnlyContext&) = delete;
  ReadOnlyContext& operator=(const ReadOnlyContext&) = delete;
  CODE4* get() { return &c4_; }

 private:
  CODE4 c4_{};
};

// The same settings, but files opened exclusively and for writing, nothing replaced without being
// asked (safety off so that an index can be made anew over a damaged one): used by the repair.
class ExclusiveContext {
 public:
  ExclusiveContext();
  ~ExclusiveContext();
  ExclusiveContext(const ExclusiveContext&) = delete;
  ExclusiveContext& operator=(const ExclusiveContext&) = delete;
  CODE4* get() { return &c4_; }

 private:
  CODE4 c4_{};
};

}  // namespace VELD_DB
