// Opening internals shared with the temporary-file code: the low-level open and the mapping of a
// system error of an open to the engine's code.
#pragma once

#include "engine/internal.h"

#include "engine/file4/file4.h"

// Maps a failed open's system error: not found / bad name -64, too many files -63, access denied or
// sharing violation -61, disk full -120, anything else -60.
int file4openError(veld::platform::SysError e);
// Opens an existing file into f (already reset); returns 0 or the mapped code, raising nothing.
int file4openLow(FILE4* f, CODE4* c4, const char* name);
// Creates a temporary file on disk with a generated name (see file4tempLow). With buffer set the
// new file's blocks are buffered (kind 3).
int file4tempOnDisk(FILE4* f, CODE4* c4, int removeOnClose, int useTempDir, const char* extension, bool buffer);
