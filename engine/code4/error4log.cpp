// The context's error log: opening it (create anew, or append and create only when missing),
// closing it, and appending one record per raised error. The log is an ordinary engine file.
#include <new>

#include "engine/code4/error4suspend.h"
#include "engine/code4/code4.h"
#include "engine/code4/error4.h"
#include "engine/code4/error4loc.h"
#include "engine/file4/file4.h"

namespace {

// Settings changed while the log is opened so that the attempt itself raises nothing.
struct QuietOpen {
  explicit QuietOpen(CODE4* c4)
      : c4(c4), safety(c4->safety), errOpen(c4->errOpen), errCreate(c4->errCreate), error(c4) {
    c4->safety = 0;
    c4->errOpen = 0;
    c4->errCreate = 0;
  }
  ~QuietOpen() {
    c4->safety = safety;
    c4->errOpen = errOpen;
    c4->errCreate = errCreate;
  }
  CODE4* c4;
  unsigned char safety;
  int errOpen, errCreate;
  ERROR4SUSPEND error;
};

}  // namespace

int error4logOpen(CODE4* c4, const char* fileName, int create) {
  if (code4check(c4, L4_ERROR4LOGOPEN) < 0) return E4_PARM;
  if (!fileName) return error4(c4, E4_PARM_NULL, L4_ERROR4LOGOPEN);
  if (c4->errorLog) return -1;
  FILE4* log = new (std::nothrow) FILE4();
  if (!log) return error4(c4, E4_MEMORY, L4_ERROR4LOGOPEN);
  int rc;
  {
    QuietOpen quiet(c4);
    if (create) {
      rc = file4create(log, c4, fileName, 1);
    } else {
      rc = file4open(log, c4, fileName, 1);
      if (rc == R4_NO_OPEN || rc == E4_FILE_FIND) rc = file4create(log, c4, fileName, 1);
    }
  }
  if (rc != 0) {
    delete log;
    return rc;
  }
  c4->errorLog = log;
  return 0;
}

int error4logClose(CODE4* c4) {
  if (!c4 || !c4->errorLog) return 0;
  FILE4* log = c4->errorLog;
  c4->errorLog = nullptr;
  int rc = 0;
  {
    ERROR4SUSPEND suspend(c4);
    rc = file4close(log);
  }
  delete log;
  return rc;
}

void error4logAppend(CODE4* c4, int code, long location, const char* d1, const char* d2, const char* d3) {
  FILE4* log = c4->errorLog;
  if (!log) return;
  const std::string record = error4logRecord(veld::platform::Env::current()->localTime(), code, location, d1, d2, d3);
  // Detached while written: an error raised by the write itself is not logged again.
  c4->errorLog = nullptr;
  {
    ERROR4SUSPEND suspend(c4);
    const uint64_t end = file4len(log);
    if ((end >> 32) != 0xFFFFFFFFu) file4write(log, end, record.data(), static_cast<unsigned>(record.size()));
  }
  c4->errorLog = log;
}
