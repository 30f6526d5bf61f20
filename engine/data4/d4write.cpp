// Writing a record back: d4write (keys, memos, record bytes, header marked for update),
// d4writeData (the bytes alone) and d4updateRecord (write the current record when it changed).
#include <cstring>

#include "engine/code4/error4suspend.h"
#include "engine/index4/d4keys.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

int d4writeData(DATA4* data, long recNo) {
  if (int rc = d4check(data, L4_D4WRITEDATA)) return rc;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return -1;
  if (recNo < 1) return error4(c4, E4_PARM, L4_D4WRITEDATA);
  DATA4FILE* dfile = data->dataFile;
  data->recordChanged = 0;
  ++dfile->writeGeneration;
  const int rc = file4write(&dfile->file, d4recordPosition(data, recNo), data->record, dfile->recLen);
  if (rc != 0) return rc;
  dfile->fileChanged = 1;
  dfile->headerUpdate = 1;
  return 0;
}

int d4write(DATA4* data, long recNo) {
  if (int rc = d4check(data, L4_D4WRITE)) return rc;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return -1;
  if (recNo != -1 && recNo < 1) return error4(c4, E4_PARM, L4_D4WRITE);
  if (data->readOnly) return error4describe(c4, E4_WRITE, L4_DESC_WRITE_READ_ONLY, data->alias, nullptr, nullptr);
  const long target = recNo == -1 ? data->recNo : recNo;
  if (!d4recordExists(data, target))
    return error4describe(c4, E4_WRITE, L4_DESC_WRITE_NONEXISTENT, data->alias, nullptr, nullptr);
  DATA4FILE* dfile = data->dataFile;

  // The old record (for the keys to remove and the memo references) is the one on disk.
  if (!data->recordOldValid || target != data->recNo) {
    const int rc = file4readAll(&dfile->file, d4recordPosition(data, target), data->recordOld, dfile->recLen);
    if (rc != 0) return rc < 0 ? rc : -1;
    data->recordOldValid = target == data->recNo;
  }
  d4memoRefsFromOld(data);
  int rc = 0;
  // Keys go first: a unique refusal then leaves the memo file and the record untouched.
  rc = d4writeKeys(data, target);
  if (rc != 0) return rc;
  rc = d4memoWrite(data, 0);
  if (rc == 0) rc = d4writeData(data, target);
  if (rc != 0) {
    ERROR4SUSPEND suspend(c4);
    d4unwriteKeys(data, target);
    return rc;
  }
  if (target == data->recNo) {
    std::memcpy(data->recordOld, data->record, dfile->recLen);
    data->recordOldValid = 1;
  }
  for (int i = 0; i < data->numMemoFields; ++i) data->memoFields[i].isChanged = 0;
  data->recordChanged = 0;
  return 0;
}

int d4updateRecord(DATA4* data, int doUnlock) {
  if (int rc = d4check(data, L4_D4UPDATERECORD)) return rc;
  if (data->c4->errorCode < 0) return -1;
  int rc = 0;
  if (data->recordChanged) {
    if (d4recordExists(data, data->recNo)) {
      rc = d4write(data, -1);
    } else {
      data->recordChanged = 0;
    }
  }
  if (rc == 0 && doUnlock) rc = d4unlock(data);
  return rc;
}
