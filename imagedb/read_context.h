// An engine context for reading a catalog's files without changing them: errors recorded but not
// shown, Visual FoxPro style files, shared opens, nothing opened automatically, every file
// read-only. Used by the validator and by the catalog tools.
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

}  // namespace VELD_DB
