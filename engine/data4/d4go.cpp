// Positioning in record order: d4go, d4goEof, d4goBof, d4top, d4bottom and d4skip (a selected tag
// hands d4top, d4bottom and d4skip to the index code). Reading a record refreshes the old-record
// copy and marks the memos for a fresh read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/index4/d4keys.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

namespace {

int entry(DATA4* data, long location) {
  if (int rc = d4check(data, location)) return rc;
  return data->c4->errorCode < 0 ? -1 : 0;
}

void positionNowhere(DATA4* data) {
  d4blankBuffer(data);
  data->recNo = -1;
  data->recordOldValid = 0;
  d4memoReset(data);
}

constexpr unsigned kReadBufferBytes = 131072;
constexpr unsigned kFirstFillBytes = 16384;  // reads this large go past the block cache
constexpr long kStreakToBuffer = 4;

// Reads record recNo into the record buffer: from the read-ahead buffer when it holds the record,
// by filling it when the records are read in order from a file nobody else may write, else directly.
// Filling starts after a few records read one after the other (a seek that lands on the next record
// is no scan) and reads more each time a fill was used up, less when a write spoilt it first.
int d4readRecord(DATA4* data, long recNo) {
  DATA4FILE* dfile = data->dataFile;
  data->readStreak = recNo == data->lastReadRecNo + 1 ? data->readStreak + 1 : 0;
  data->lastReadRecNo = recNo;
  const bool held = data->readBuffer && recNo >= data->readBufferFirst && recNo < data->readBufferFirst + data->readBufferCount;
  if (held && data->readBufferGeneration == dfile->writeGeneration) {
    std::memcpy(data->record, data->readBuffer + static_cast<size_t>(recNo - data->readBufferFirst) * dfile->recLen,
                dfile->recLen);
    return 0;
  }
  const bool buffer = data->readStreak >= kStreakToBuffer && dfile->accessMode != OPEN4_DENY_NONE &&
                      !data->c4->readLock && dfile->recLen <= kReadBufferBytes / 4;
  if (buffer && !data->readBuffer) {
    data->readBufferRecords = kReadBufferBytes / dfile->recLen;
    data->readBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(data->readBufferRecords) * dfile->recLen));
    data->readBufferFill = std::max(1u, kFirstFillBytes / dfile->recLen);
    data->readBufferCount = 0;
  }
  if (buffer && data->readBuffer) {
    if (held)  // a write came before the fill was used up
      data->readBufferFill = std::max(1u, kFirstFillBytes / dfile->recLen);
    else if (data->readBufferCount > 0 && recNo == data->readBufferFirst + data->readBufferCount)
      data->readBufferFill = std::min(data->readBufferRecords, data->readBufferFill * 2);
    const unsigned long left = dfile->recCount - static_cast<unsigned long>(recNo) + 1;
    const unsigned want = static_cast<unsigned>(std::min<unsigned long>(left, data->readBufferFill));
    const unsigned got = file4read(&dfile->file, d4recordPosition(data, recNo), data->readBuffer, want * dfile->recLen);
    data->readBufferFirst = recNo;
    data->readBufferCount = got / dfile->recLen;
    data->readBufferGeneration = dfile->writeGeneration;
    if (data->readBufferCount > 0) {
      std::memcpy(data->record, data->readBuffer, dfile->recLen);
      return 0;
    }
    if (data->c4->errorCode < 0) return data->c4->errorCode;
  }
  return file4readAll(&dfile->file, d4recordPosition(data, recNo), data->record, dfile->recLen);
}

}  // namespace

int d4goData(DATA4* data, long recNo) {
  DATA4FILE* dfile = data->dataFile;
  if (recNo < 1) {
    positionNowhere(data);
    return R4_ENTRY;
  }
  if (static_cast<unsigned long>(recNo) > dfile->recCount) dfile4recCountRefresh(dfile);
  if (static_cast<unsigned long>(recNo) > dfile->recCount) {
    positionNowhere(data);
    return R4_ENTRY;
  }
  if (data->c4->readLock) {
    const int rc = d4lock(data, recNo);
    if (rc != 0) return rc;
  }
  const int rc = d4readRecord(data, recNo);
  if (rc != 0) {
    positionNowhere(data);
    return rc < 0 ? rc : -1;
  }
  data->recNo = recNo;
  data->bofFlag = data->eofFlag = 0;
  data->recordChanged = 0;
  std::memcpy(data->recordOld, data->record, dfile->recLen);
  data->recordOldValid = 1;
  d4memoMarkRead(data);
  return 0;
}

int d4go(DATA4* data, long recNo) {
  if (int rc = entry(data, L4_D4GO)) return rc;
  int rc = d4updateRecord(data, 0);
  if (rc != 0) return rc;
  rc = d4goData(data, recNo);
  if (rc == R4_ENTRY && data->c4->errGo) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", recNo);
    return error4describe(data->c4, E4_READ, L4_D4GO, data->alias, text, nullptr);
  }
  return rc;
}

int d4goEof(DATA4* data) {
  if (int rc = entry(data, L4_D4GOEOF)) return rc;
  const int rc = d4updateRecord(data, 0);
  if (rc != 0) return rc;
  const long count = static_cast<long>(data->dataFile->recCount);
  positionNowhere(data);
  data->recNo = count + 1;
  data->eofFlag = 1;
  data->bofFlag = count == 0;
  return R4_EOF;
}

int d4goBof(DATA4* data) {
  if (int rc = entry(data, L4_D4GOBOF)) return rc;
  const int rc = d4updateRecord(data, 0);
  if (rc != 0) return rc;
  positionNowhere(data);
  data->recNo = 0;
  data->bofFlag = 1;
  data->eofFlag = data->dataFile->recCount == 0;
  return R4_BOF;
}

int d4top(DATA4* data) {
  if (int rc = entry(data, L4_D4TOP)) return rc;
  if (data->tagSelected) return d4tagSelectedTop(data);
  if (data->dataFile->recCount == 0) {
    const int rc = d4goEof(data);
    if (rc < 0) return rc;
    data->bofFlag = 1;
    return R4_EOF;
  }
  return d4go(data, 1);
}

int d4bottom(DATA4* data) {
  if (int rc = entry(data, L4_D4BOTTOM)) return rc;
  if (data->tagSelected) return d4tagSelectedBottom(data);
  const long count = static_cast<long>(data->dataFile->recCount);
  if (count == 0) {
    const int rc = d4goEof(data);
    if (rc < 0) return rc;
    data->bofFlag = 1;
    return R4_EOF;
  }
  return d4go(data, count);
}

int d4skip(DATA4* data, long n) {
  if (int rc = entry(data, L4_D4SKIP)) return rc;
  if (data->tagSelected) return d4tagSelectedSkip(data, n);
  const long count = static_cast<long>(data->dataFile->recCount);
  if (n > 0 && data->eofFlag) return R4_EOF;
  if (n < 0 && data->bofFlag) return R4_BOF;
  long from = data->recNo;
  if (from < 0) return error4describe(data->c4, E4_PARM, L4_D4SKIP, data->alias, "no current record", nullptr);
  // Record numbers stay far below LONG_MAX (32-bit counts), so from + n cannot overflow for the
  // n that can reach the table.
  if (n > 0 && n > count - from) return d4goEof(data);
  if (n < 0 && n <= -from) {
    if (count == 0) return d4top(data);
    int rc = d4go(data, 1);
    if (rc != 0) return rc;
    data->bofFlag = 1;
    return R4_BOF;
  }
  return d4go(data, from + n);
}
