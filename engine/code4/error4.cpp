// Raising errors: error4 and error4describe (log, display, store, and end the process for the
// severe codes), error4set and error4code, and the structure check of public operations.
// Runs on the context's caller thread; the file layer's threads never raise.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/code4/code4.h"
#include "engine/code4/code4undo.h"
#include "engine/code4/error4.h"

namespace {

void displayError(int code, long location, const char* d1, const char* d2, const char* d3) {
  const std::string text = error4displayText(code, location, d1, d2, d3);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  // Waiting for a key press only makes sense with someone at a terminal; a pipeline must not hang.
  if (isatty(STDIN_FILENO)) {
    char ch;
    ssize_t ignored = read(STDIN_FILENO, &ch, 1);
    (void)ignored;
  }
}

// A detail as the log and the display show it: file names with one separator, '/', as the file layer
// opens them (callers join folders and names with either; no detail holds a backslash otherwise).
// No allocation: errors are raised when memory has run out too; a detail too long is left as it is.
class Detail {
 public:
  explicit Detail(const char* d) : shown_(d) {
    if (!d || !std::strchr(d, '\\') || std::strlen(d) >= sizeof text_) return;
    std::strcpy(text_, d);
    std::replace(text_, text_ + std::strlen(text_), '\\', '/');
    shown_ = text_;
  }
  const char* get() const { return shown_; }

 private:
  const char* shown_;
  char text_[1024];
};

}  // namespace

bool error4isSevere(int code) { return code == E4_INFO || code == E4_MEMORY || code == E4_RESULT || code == E4_STRUCT; }

int error4describe(CODE4* c4, int code, long location, const char* d1, const char* d2, const char* d3) {
  const Detail s1(d1), s2(d2), s3(d3);
  if (c4) error4logAppend(c4, code, location, s1.get(), s2.get(), s3.get());
  if (!c4 || c4->errOff == 0) displayError(code, location, s1.get(), s2.get(), s3.get());
  if (c4) {
    c4->errorCode = code;
    c4->errorCode2 = location;
  }
  if (error4isSevere(code)) {
    // The process ends with the raised code (-1 without a context); an error raised while the
    // context is being undone here does not start another undo.
    static thread_local bool ending = false;
    const int exitCode = c4 ? code : -1;
    if (c4 && !ending) {
      ending = true;
      code4undoLow(c4, false);
    }
    std::fflush(nullptr);
    std::exit(exitCode);
  }
  return code;
}

int error4(CODE4* c4, int code, long location) { return error4describe(c4, code, location, nullptr, nullptr, nullptr); }

int error4set(CODE4* c4, int value) {
  if (!c4) return 0;
  const int previous = c4->errorCode;
  c4->errorCode = value;
  return previous;
}

int error4code(CODE4* c4) { return c4 ? c4->errorCode : E4_PARM_NULL; }

int code4check(CODE4* c4, long location) {
  if (c4 && c4->structTag == kStructTag && c4->initialised) return 0;
  // A context that fails the check cannot be trusted for its settings or its log.
  return error4describe(nullptr, E4_PARM, location, kInvalidStructText, nullptr, nullptr);
}
