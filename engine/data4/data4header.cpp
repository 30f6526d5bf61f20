// The header update of a data file (date, record count and next auto-increment value rewritten
// when the file changed), flushing, and the record count as other modules read it.
#include "engine/index4/d4keys.h"
#include "engine/data4/data4bytes.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"

int dfile4updateHeader(DATA4FILE* dfile) {
  if (dfile->readOnly) return 0;
  unsigned char* h = dfile->header;
  dfile4stampDate(h);
  unsigned len = 3;
  // The count (and next auto-increment value) of a file others may append to is written only under
  // the append or file lock, or while this handle still owes the count of its own append (its
  // header write failed at the unlock): a count known from before another process's appends would
  // take their records away. Otherwise only the date is written.
  const bool countOurs = dfile->accessMode == OPEN4_DENY_RW || dfile->appendLockHolder != nullptr ||
                         dfile->fileLockHolder != nullptr || dfile->headerUpdate;
  if (dfile->recCountKnown && countOurs) {
    x4put32le(h + 4, static_cast<uint32_t>(dfile->recCount));
    len = 7;
  }
  if (dfile->hasAutoIncrement && countOurs) {
    x4putDouble(h + 20, dfile->autoIncrement);
    len = 27;
  }
  const int rc = file4write(&dfile->file, 1, h + 1, len);
  if (rc < 0) return rc;
  if (dfile->recCountKnown && countOurs && !dfile->file.bufferWrites) dfile->recCountOnDisk = dfile->recCount;
  dfile->headerUpdate = 0;
  dfile->fileChanged = 0;
  return 0;
}

int dfile4flush(DATA4FILE* dfile) {
  if (dfile->readOnly) return 0;
  // Memos before the records that reference them, records before the count that covers them.
  int rc = 0;
  if (file4isOpen(&dfile->memoFile)) rc = file4flush(&dfile->memoFile);
  if (rc == 0) rc = file4flush(&dfile->file);
  if (rc == 0 && (dfile->fileChanged || dfile->headerUpdate)) {
    rc = dfile4updateHeader(dfile);
    if (rc == 0) rc = file4flush(&dfile->file);
    if (rc == 0 && dfile->recCountKnown) dfile->recCountOnDisk = dfile->recCount;
  }
  return rc;
}

int dfile4trimToHeader(DATA4FILE* dfile) {
  if (dfile->readOnly) return 0;
  const uint64_t records = static_cast<uint64_t>(dfile->headerLen) + static_cast<uint64_t>(dfile->recCountOnDisk) * dfile->recLen;
  const uint64_t len = file4len(&dfile->file);
  if ((len >> 32) == 0xFFFFFFFFULL || len <= records + 1) return 0;
  // A header still waiting in memory must not reach the disk with the count of the cut records.
  dfile->recCount = dfile->recCountOnDisk;
  ++dfile->writeGeneration;
  dfile->knownEnd = 0;
  unsigned char count[4];
  x4put32le(count, static_cast<uint32_t>(dfile->recCount));
  x4put32le(dfile->header + 4, static_cast<uint32_t>(dfile->recCount));
  int rc = file4write(&dfile->file, 4, count, 4);
  if (rc != 0) dfile->c4->errorCode = 0;  // the cut below matters more
  rc = file4lenSet(&dfile->file, records);
  if (rc == 0 && !dfile4isVfp(dfile)) {
    const char eof = static_cast<char>(kDbfEof);
    rc = file4write(&dfile->file, records, &eof, 1);
  }
  return rc;
}

int d4updateHeader(DATA4* data) {
  if (int rc = d4check(data, L4_D4UPDATEHEADER)) return rc;
  if (data->c4->errorCode < 0) return -1;
  return dfile4updateHeader(data->dataFile);
}

int d4flush(DATA4* data) {
  if (int rc = d4check(data, L4_D4FLUSH)) return rc;
  return d4update(data);
}

int d4update(DATA4* data) {
  if (int rc = d4check(data, L4_D4UPDATE)) return rc;
  if (data->c4->errorCode < 0) return -1;
  int rc = d4updateRecord(data, 0);
  if (rc == 0) rc = d4flushIndexes(data);
  if (rc == 0) rc = dfile4flush(data->dataFile);
  return rc;
}

long dfile4recCountRefresh(DATA4FILE* dfile) {
  // Only another process can change the count of a file that is not open exclusively.
  if (dfile->accessMode != OPEN4_DENY_RW && !dfile->appendLockHolder && !dfile->fileLockHolder) {
    unsigned char bytes[4];
    if (file4read(&dfile->file, 4, bytes, 4) == 4) {
      const unsigned long stored = x4get32le(bytes);
      if (stored > dfile->recCount && stored != 0xFFFFFFFFul) dfile->recCount = stored;
    }
  }
  return static_cast<long>(dfile->recCount);
}

long d4recCount(DATA4* data) {
  if (int rc = d4check(data, L4_D4RECCOUNT)) return rc;
  if (data->c4->errorCode < 0) return -1;
  DATA4FILE* dfile = data->dataFile;
  if (!dfile->recCountKnown) {
    unsigned char bytes[4];
    if (file4readAll(&dfile->file, 4, bytes, 4) != 0) return data->c4->errorCode < 0 ? data->c4->errorCode : -1;
    dfile->recCount = x4get32le(bytes);
    dfile->recCountKnown = 1;
  }
  return static_cast<long>(dfile->recCount);
}
