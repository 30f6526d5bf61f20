// Appending: d4appendStart prepares the buffer, d4append adds its keys, writes its memos, the
// record and then the header, d4appendBlank does all three. A failed append takes its keys out
// again and cuts the file back, so the count and the existing records stay as they were.
#include <cstring>

#include "engine/code4/error4suspend.h"
#include "engine/index4/d4keys.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

namespace {

// Cuts the file back to count records after a failed record or header write (best effort: the
// write that failed may fail again), restoring the end-of-file byte of FoxPro 2.x style files.
void undoRecordWrite(DATA4* data, long count, bool headerFailed) {
  DATA4FILE* dfile = data->dataFile;
  ERROR4SUSPEND suspend(data->c4);
  // A header write that failed part way may have left some bytes of the new count.
  if (headerFailed) {
    dfile4updateHeader(dfile);
    suspend.clear();
  }
  const uint64_t end = d4recordPosition(data, count + 1);
  if (file4lenSet(&dfile->file, end) == 0 && !dfile4isVfp(dfile)) {
    const char eof = static_cast<char>(kDbfEof);
    file4write(&dfile->file, end, &eof, 1);
  }
}

}  // namespace

int d4appendStart(DATA4* data, int useMemo) {
  if (int rc = d4check(data, L4_D4APPENDSTART)) return rc;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return -1;
  int rc = d4updateRecord(data, 0);
  if (rc != 0) return rc;
  if (useMemo == 1 && d4recordExists(data, data->recNo)) {
    // The current record's memos go with the copy: loaded now, written to new blocks on append.
    for (int i = 0; i < data->numMemoFields; ++i) {
      F4MEMO* m = &data->memoFields[i];
      if ((rc = f4memoRead(m->field)) < 0) return rc;
      m->isChanged = m->len > 0;
    }
  } else {
    d4memoReset(data);
  }
  const int enforce = c4->lockEnforce;
  c4->lockEnforce = 0;
  for (int i = 0; i < data->numMemoFields; ++i) f4memoRefSet(data->memoFields[i].field, data->record, 0);
  c4->lockEnforce = enforce;
  // The buffer is no longer the record it was read from.
  data->recNo = -1;
  data->recordOldValid = 0;
  data->bofFlag = data->eofFlag = 0;
  return 0;
}

int d4append(DATA4* data) {
  if (int rc = d4check(data, L4_D4APPEND)) return rc;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return -1;
  DATA4FILE* dfile = data->dataFile;
  if (data->readOnly)
    return error4describe(c4, E4_WRITE, L4_DESC_WRITE_READ_ONLY, data->alias, nullptr, nullptr);

  const bool heldBefore = dfile->appendLockHolder == data || dfile->fileLockHolder == data;
  int rc = d4lockAppend(data);
  if (rc != 0) return rc;
  auto release = [&]() {
    if (!heldBefore) d4unlockAppendRange(data);
  };
  if (data->autoIncField && (rc = f4assignDouble(data->autoIncField, dfile->autoIncrement)) != 0) {
    release();
    return rc;
  }

  const long count = dfile4recCountRefresh(dfile);
  const long newRecNo = count + 1;
  // A count that claims more records than the file holds would put the record past a gap. The
  // length is asked only when the end this handle's file last reached is not the record's place.
  const uint64_t position = d4recordPosition(data, newRecNo);
  if (dfile->knownEnd != position) {
    const uint64_t fileLen = file4len(&dfile->file);
    if ((fileLen >> 32) == 0xFFFFFFFFULL || fileLen < position) {
      release();
      if (c4->errorCode < 0) return c4->errorCode;
      return error4describe(c4, E4_APPEND, L4_D4APPEND, data->alias, nullptr, nullptr);
    }
  }
  rc = d4appendKeys(data, newRecNo);
  if (rc != 0) {
    release();
    return rc;
  }
  rc = d4memoWrite(data, 1);
  if (rc == 0) {
    const bool fox2x = !dfile4isVfp(dfile);
    if (fox2x) data->record[dfile->recLen] = static_cast<char>(kDbfEof);
    ++dfile->writeGeneration;
    rc = file4write(&dfile->file, position, data->record, dfile->recLen + (fox2x ? 1 : 0));
    data->record[dfile->recLen] = 0;
    dfile->knownEnd = rc == 0 ? position + dfile->recLen : 0;
    bool headerFailed = false;
    if (rc == 0) {
      dfile->recCount = static_cast<unsigned long>(newRecNo);
      dfile->fileChanged = 1;
      if (data->autoIncField) dfile->autoIncrement += 1.0;
      // The count goes to disk after the records: at once for a file others may read, at the
      // release of a held append lock, or (for a file whose writes stay in memory) at the flush,
      // which writes the records out first.
      if (heldBefore || dfile->file.bufferWrites) {
        dfile->headerUpdate = 1;
        dfile->countOwed = 1;
      } else if ((rc = dfile4updateHeader(dfile)) != 0) {
        headerFailed = true;
        dfile->recCount = static_cast<unsigned long>(count);
        if (data->autoIncField) dfile->autoIncrement -= 1.0;
      }
    }
    if (rc != 0) {
      dfile->knownEnd = 0;
      undoRecordWrite(data, count, headerFailed);
    }
  }
  if (rc != 0) {
    {
      ERROR4SUSPEND suspend(c4);
      d4appendKeysUndo(data, newRecNo);
    }
    release();
    return rc;
  }

  data->recNo = newRecNo;
  data->bofFlag = data->eofFlag = 0;
  data->recordChanged = 0;
  std::memcpy(data->recordOld, data->record, dfile->recLen);
  data->recordOldValid = 1;
  for (int i = 0; i < data->numMemoFields; ++i) data->memoFields[i].isChanged = 0;
  release();
  return 0;
}

int d4appendBlank(DATA4* data) {
  if (int rc = d4check(data, L4_D4APPENDBLANK)) return rc;
  int rc = d4appendStart(data, 0);
  if (rc == 0) rc = d4blank(data);
  if (rc == 0) rc = d4append(data);
  return rc;
}
