// Which encoding veld-table reads (dump) and writes (append) memo text in: the catalog's tables hold
// UTF-16, tables written by other xBase programs 8-bit text in the code page their header marks.
#pragma once

#include <string>

#include "engine/engine.h"
#include "tools/veld-table/field_text.h"

// The --memo-encoding choice for a table: "auto" (UTF-16 for a table of the catalog, else the
// table's code page), "utf16", "codepage" (the one the table's header marks) or a Windows code page
// number. False when choice is none of these.
bool memoTextFor(DATA4* data, const std::string& choice, MemoText* out);
