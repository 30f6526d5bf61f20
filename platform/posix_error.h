// The one translation of errno into SysError, used by every POSIX call of the OS layer. The kind
// of call decides the few numbers whose meaning depends on it (EEXIST, EINVAL, EAGAIN).
#pragma once

#include <string>

#include "platform/env.h"

namespace veld::platform {

enum class PosixOp : int {
  path,       // open, create, remove, rename, stat of a path: EINVAL is a bad name
  directory,  // create a directory: EEXIST is alreadyExists
  io,         // read, write, length, flush of an open file: EINVAL is a bad parameter
  lock,       // byte-range lock: EAGAIN/EACCES mean the range is held elsewhere
};

// Translates err for an operation of kind op on path (path is consulted for ENOENT only: a missing
// parent directory gives pathNotFound, a missing file fileNotFound).
SysError posixError(int err, const std::string& path, PosixOp op);

}  // namespace veld::platform
