// The checks of veld-selfcheck: each runs against a live context in a folder and returns an empty
// string when all is well, else what went wrong.
#pragma once

#include <string>

#include "engine/engine.h"

struct SelfCheck {
  const char* name;
  std::string (*run)(CODE4* c4, const std::string& dir);
};

// The checks in the order they run; count is set to their number.
const SelfCheck* selfChecks(int* count);
