// The two text forms of an error: the standard-error display and the error-log record. Both are
// built into a string first so that each is written with one call.
#include <cstdio>

#include "engine/code4/error4.h"
#include "engine/code4/error4loc.h"

namespace {

// A number right-aligned in 10 characters; a value that does not fit fills them with '*'.
void appendNumber10(std::string* out, long value) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%10ld", value);
  if (n > 10)
    out->append(10, '*');
  else
    out->append(buf, static_cast<size_t>(n));
}

// Appends text and a line end when there is text.
void appendLine(std::string* out, const char* text) {
  if (!text) return;
  *out += text;
  *out += "\r\n";
}

const char* locationText(long location) {
  const ERROR4LOCATION* loc = error4location(location);
  return loc ? loc->text : nullptr;
}

}  // namespace

std::string error4displayText(int code, long location, const char* d1, const char* d2, const char* d3) {
  std::string out = "\n\nError Number";
  char buf[64];
  std::snprintf(buf, sizeof buf, "  %d, %ld \r\n", code, error4displayNumber(location));
  out += buf;
  appendLine(&out, error4text(nullptr, code));
  appendLine(&out, locationText(location));
  for (const char* d : {d1, d2, d3}) {
    if (!d) break;
    out += "\r\r\n";
    out += d;
  }
  out += "\r\r\n";
  return out;
}

std::string error4logRecord(const veld::platform::LocalTime& now, int code, long location, const char* d1,
                            const char* d2, const char* d3) {
  std::string out;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d  %02d:%02d:%02d\r\n", now.year % 10000, now.month % 100,
                now.day % 100, now.hour % 100, now.minute % 100, now.second % 100);
  out += buf;
  appendNumber10(&out, code);
  out += "\r\n";
  appendLine(&out, error4message(code));
  appendNumber10(&out, error4displayNumber(location));
  out += "\r\n";
  appendLine(&out, locationText(location));
  for (const char* d : {d1, d2, d3}) {
    if (!d) break;
    appendLine(&out, d);
  }
  out += "\r\n\r\n";
  return out;
}
