// The checker of a data file and its memo file, beyond what opening already refuses: header values
// against the file's length, the descriptor area's layout, deletion flags, and every memo
// reference (inside the memo file, below its next free block, not shared between records).
// Product code: veld-table check runs it, tests run it after their batches. One caller thread.
#pragma once

#include "engine/data4/data4.h"

// Called once per problem found, with a one-line description.
typedef void (*D4VERIFYREPORT)(void* context, const char* problem);

// Checks an open table: the number of problems found (0 when sound), or a negative error code when
// the files could not be read. Memory use is bounded by the file's own size.
long d4verify(DATA4* data, D4VERIFYREPORT report, void* context);
