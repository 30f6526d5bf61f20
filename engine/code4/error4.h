// Internal helpers of the error path shared by error4*.cpp and the tests: the message table lookup,
// the standard-error display text and the error-log record, built byte for byte.
// Plain functions without state; the context is only read.
#pragma once

#include "engine/internal.h"

#include <string>

#include "engine/code4/code4.h"
#include "platform/env.h"

constexpr const char* kUnknownErrorText = "Invalid or Unknown Error Code";
constexpr const char* kInvalidStructText = "Function was Passed an Invalid Structure Pointer";

// The message of an error code, or null when the table has none.
const char* error4message(long code);

// The text written to standard error for an error (descriptions may be null; the list stops at the
// first null one).
std::string error4displayText(int code, long location, const char* d1, const char* d2, const char* d3);
// One error-log record stamped with the given local time.
std::string error4logRecord(const veld::platform::LocalTime& now, int code, long location, const char* d1,
                            const char* d2, const char* d3);
// Appends a record to the context's error log, if one is open; the log is detached while written.
void error4logAppend(CODE4* c4, int code, long location, const char* d1, const char* d2, const char* d3);

// True for the codes that end the process when raised.
bool error4isSevere(int code);
