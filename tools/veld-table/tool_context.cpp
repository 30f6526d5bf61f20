// ToolContext: the engine context of veld-table and its error reporting.
#include "tools/veld-table/tool_context.h"

#include <cstdio>

#include "platform/codepage.h"
#include "tools/cli/cli.h"
#include "tools/veld-table/tool_command.h"

ToolContext::ToolContext() {
  // Threading is turned off before init. If init fails, the remaining settings are skipped, and
  // main stops after checking ready().
  code_.c4()->noThreads = 1;
  if (code_.init() != 0) return;
  code_.errOff() = 1;  // reported below, with the file name, instead of waiting for a key
  code_.log() = 0;
  code_.singleOpen() = 0;
}

ToolContext::~ToolContext() { code_.initUndo(); }

DATA4* ToolContext::open(const std::string& file, bool exclusive) {
  CODE4* c4 = code_.c4();
  // The access mode is saved and restored after d4open, whether or not it succeeded, so exclusive
  // access applies only to this one open.
  const unsigned char mode = c4->accessMode;
  if (veld::cli::IsDirectory(file)) {  // the engine would only say that it cannot open it
    veld::cli::Failure("veld-table", file, veld::cli::kIsADirectory);
    return nullptr;
  }
  if (exclusive) c4->accessMode = OPEN4_DENY_RW;
  DATA4* data = d4open(c4, file.c_str());
  c4->accessMode = mode;
  if (!data) failed(file);
  return data;
}

int ToolContext::failed(const std::string& file) {
  CODE4* c4 = code_.c4();
  const int code = c4->errorCode;
  const long location = c4->errorCode2;
  // Only a secondary code of 10000 or more is looked up as text, and " at " plus that text is
  // added only when the text is non-empty.
  const char* where = location >= 10000 ? error4text(c4, location) : nullptr;
  veld::cli::Failure("veld-table", file,
                     veld::cli::EngineCause(error4text(c4, code), code) + (where && *where ? " at " : "") +
                         (where ? where : ""));
  // The error is cleared so that later engine calls and reports do not see this failure again.
  error4set(c4, 0);
  return kExitFailed;
}

int ToolContext::usage(const std::string& text) {
  std::fprintf(stderr, "veld-table: %s\n%s\n", text.c_str(), usage_.c_str());
  return kExitUsage;
}

std::u16string toolUtf8ToUtf16(const std::string& text) {
  std::u16string out;
  veld::platform::narrowToWide(veld::platform::kCodePageUtf8, text, &out);
  return out;
}

// units is a count of UTF-16 code units, so the text need not be null-terminated.
std::string toolUtf16ToUtf8(const char16_t* text, size_t units) {
  std::string out;
  veld::platform::wideToNarrow(veld::platform::kCodePageUtf8, std::u16string(text, units), &out);
  return out;
}
