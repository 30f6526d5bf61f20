// The table engine's public surface: the one header that the image database, the tools, the
// benchmarks and the fuzz targets include. It gathers the context and its errors, the file layer,
// data files, fields, memos, expressions, compound indexes and the validators; the rest of the
// engine's headers are internal and refuse to be included from outside (engine/internal.h).
//
// Results follow the engine's convention: 0 success, a negative error code (also kept, sticky, in
// the context), or a positive condition (r4after, r4eof, r4unique, r4locked...). Nothing throws.
// Threads: a context and everything opened through it belong to one thread at a time; the file
// layer's own threads are invisible to callers. Two contexts may be used on two threads at once.
#pragma once

#include "engine/code4/code4.h"          // CODE4, settings, error codes, error4*, location codes
#include "engine/code4/error4loc.h"
#include "engine/data4/data4.h"          // DATA4, FIELD4INFO, TAG4INFO, d4*
#include "engine/data4/data4bytes.h"     // byte order of the on-disk formats
#include "engine/data4/data4verify.h"    // d4verify
#include "engine/data4/field4.h"         // FIELD4, f4*
#include "engine/expr4/expr4.h"          // EXPR4, expr4*
#include "engine/file4/file4.h"          // FILE4, file4*
#include "engine/index4/d4keys.h"        // index hooks of a table: tags, reindex, selected tag
#include "engine/index4/i4check.h"       // i4check
#include "engine/index4/index4.h"        // INDEX4, TAG4, i4*, t4*
#include "engine/memo4/memo4.h"          // F4MEMO, memo contents
