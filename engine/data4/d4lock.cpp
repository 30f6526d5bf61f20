// Record, append and whole-file locks of a table as byte-range locks on its data file, their
// release (writing a pending header update first), and d4locked for lock enforcement.
#include <algorithm>

#include "engine/index4/d4keys.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"

namespace {

int lockRange(DATA4* data, D4RANGE r) { return file4lock(&data->dataFile->file, r.pos, r.len); }
int unlockRange(DATA4* data, D4RANGE r) { return file4unlock(&data->dataFile->file, r.pos, r.len); }

int checked(DATA4* data, long location) {
  const int rc = d4check(data, location);
  if (rc < 0) return rc;
  return data->c4->errorCode < 0 ? -1 : 0;
}

}  // namespace

int d4lock(DATA4* data, long recNo) {
  if (int rc = checked(data, L4_D4LOCK)) return rc;
  if (recNo < 1) return error4(data->c4, E4_PARM, L4_D4LOCK);
  if (d4locked(data, recNo)) return 0;
  const int rc = lockRange(data, dfile4recordRange(data->dataFile, recNo));
  if (rc == 0) data->lockedRecords.push_back(recNo);
  return rc;
}

int d4lockAppend(DATA4* data) {
  if (int rc = checked(data, L4_D4LOCKAPPEND)) return rc;
  DATA4FILE* dfile = data->dataFile;
  if (dfile->appendLockHolder == data || dfile->fileLockHolder == data) return 0;
  const int rc = lockRange(data, dfile4appendRange(dfile));
  if (rc != 0) return rc;
  // The count is read once more now that nobody else can append: once the holder is set it is no
  // longer refreshed, and a count from before the lock would put the next record over another
  // process's last one.
  dfile4recCountRefresh(dfile);
  dfile->appendLockHolder = data;
  return 0;
}

int d4lockFile(DATA4* data) {
  if (int rc = checked(data, L4_D4LOCKFILE)) return rc;
  DATA4FILE* dfile = data->dataFile;
  if (dfile->fileLockHolder == data) return 0;
  const int rc = lockRange(data, dfile4fileRange(dfile));
  if (rc == 0) dfile->fileLockHolder = data;
  return rc;
}

int d4lockAll(DATA4* data) {
  int rc = d4lockFile(data);
  if (rc == 0) rc = d4lockIndexes(data);
  return rc;
}

int d4locked(DATA4* data, long recNo) {
  if (!data || !data->dataFile) return 0;
  if (data->dataFile->fileLockHolder == data) return 1;
  if (data->dataFile->accessMode == OPEN4_DENY_RW) return 1;
  return std::find(data->lockedRecords.begin(), data->lockedRecords.end(), recNo) != data->lockedRecords.end();
}

// Releases every range this handle holds; writes nothing.
int d4unlockRanges(DATA4* data) {
  DATA4FILE* dfile = data->dataFile;
  int result = 0;
  auto keep = [&result](int rc) {
    if (rc < 0 && result == 0) result = rc;
  };
  for (long recNo : data->lockedRecords) keep(unlockRange(data, dfile4recordRange(dfile, recNo)));
  data->lockedRecords.clear();
  if (dfile->appendLockHolder == data) {
    keep(unlockRange(data, dfile4appendRange(dfile)));
    dfile->appendLockHolder = nullptr;
  }
  if (dfile->fileLockHolder == data) {
    keep(unlockRange(data, dfile4fileRange(dfile)));
    dfile->fileLockHolder = nullptr;
  }
  return result;
}

int d4unlockAppendRange(DATA4* data) {
  DATA4FILE* dfile = data->dataFile;
  if (dfile->appendLockHolder != data) return 0;
  dfile->appendLockHolder = nullptr;
  return unlockRange(data, dfile4appendRange(dfile));
}

int d4unlock(DATA4* data) {
  if (int rc = checked(data, L4_D4UNLOCK)) return rc;
  DATA4FILE* dfile = data->dataFile;
  int result = d4updateRecord(data, 0);
  // Releasing the append lock publishes the count of the records appended under it.
  if (result >= 0 && dfile->appendLockHolder == data && dfile->headerUpdate) result = dfile4updateHeader(dfile);
  const int rc = d4unlockRanges(data);
  if (result >= 0 && rc < 0) result = rc;
  const int irc = d4unlockIndexes(data);
  if (result >= 0 && irc < 0) result = irc;
  return result;
}
