// The shared undo of a context: code4initUndo, and the undo done before the process ends on a
// severe error (which leaves the data files alone).
// Caller thread only.
#pragma once

#include "engine/internal.h"

#include "engine/code4/code4.h"

// Undoes an initialised context; closes its data files only when closeData is true. Returns the
// final errorCode.
int code4undoLow(CODE4* c4, bool closeData);

// Closes the transaction log if the trigger opened it.
void code4logClose(CODE4* c4);
