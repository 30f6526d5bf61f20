// Copying a file through the calls of an Env, so that a wrapping Env (the fault-injecting one) sees
// every open, read and write of the copy.
#pragma once

#include <string>

#include "platform/env.h"

namespace veld::platform {

// Copies from onto to: the source opened for reading with others allowed only to read, the
// destination created new (overwrite false: fileExists when it exists) or replaced (overwrite
// true) and held exclusively. A failed copy removes the partial destination. The destination takes
// the source's read-only attribute.
SysError copyThroughEnv(Env& env, const std::string& from, const std::string& to, bool overwrite);

}  // namespace veld::platform
