// The transaction-log trigger: before creating or opening data files the engine opens "C4.log" in
// the current directory when that file exists. The log itself is not used beyond being held open.
#include <new>

#include "engine/code4/code4.h"
#include "engine/code4/code4undo.h"
#include "engine/code4/error4loc.h"
#include "engine/file4/file4.h"

namespace {
constexpr const char* kTransactionLogName = "C4.log";
}

int code4logTrigger(CODE4* c4) {
  if (code4check(c4, L4_CODE4LOGTRIGGER) < 0) return E4_PARM;
  if (!c4->log || c4->transactionLogOpen) return 0;
  FILE4* log = new (std::nothrow) FILE4();
  if (!log) return error4(c4, E4_MEMORY, L4_CODE4LOGTRIGGER);
  const int errOpen = c4->errOpen;
  const unsigned char accessMode = c4->accessMode;
  c4->errOpen = 0;
  c4->accessMode = OPEN4_DENY_NONE;
  const int rc = file4open(log, c4, kTransactionLogName, 1);
  c4->errOpen = errOpen;
  c4->accessMode = accessMode;
  if (rc == 0) {
    c4->transactionLog = log;
    c4->transactionLogOpen = 1;
    return 0;
  }
  delete log;
  if (rc < 0) return rc;
  error4set(c4, 0);  // no log file: not an error
  return 0;
}

void code4logClose(CODE4* c4) {
  if (!c4->transactionLog) return;
  file4close(c4->transactionLog);
  delete c4->transactionLog;
  c4->transactionLog = nullptr;
  c4->transactionLogOpen = 0;
}
