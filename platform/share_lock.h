// Share modes between handles and processes, emulated with open-file-description locks on single
// bytes of a reserved range far above any data: each handle marks what it does (reads, writes)
// and what it denies (reading, writing) with shared locks, and an opener tests the marks of all
// other handles. Marks vanish when the handle's descriptor is closed, also when a process dies.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace veld::platform {

// One open-file-description lock call (cmd F_OFD_SETLK or F_OFD_GETLK) of the given type on
// [start, start + len). 0 or errno; for F_OFD_GETLK *held receives the type of a conflicting lock
// of another open file description (F_UNLCK when there is none).
int ofdLock(int fd, int cmd, short type, uint64_t start, uint64_t len, short* held = nullptr);

// Marks fd (opened for reading) as a handle with this access and share mode and checks it against
// the other handles of the file. ok, or sharingViolation when the classic table forbids the
// combination; the caller closes fd on failure, which drops the marks already taken. A file
// system without these locks is not checked (ok).
SysError acquireShare(int fd, Access access, ShareMode share);

// sharingViolation when some handle has the file at path open for reading or writing; ok when none
// has, or when that cannot be told (missing or unreadable file: the operation reports its own error).
SysError checkNotOpen(const std::string& path);

}  // namespace veld::platform
