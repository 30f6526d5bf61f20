// d4close: writes a changed record, unlocks, closes the indexes and memo buffers of a handle, and
// when the last handle of the file closes updates the header and closes the memo and data files.
#include <cstdlib>

#include "engine/code4/error4suspend.h"
#include "engine/index4/d4keys.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

void d4freeHandle(DATA4* data) {
  if (!data) return;
  d4memoRelease(data);
  std::free(data->record);
  std::free(data->recordOld);
  std::free(data->recordBlank);
  std::free(data->readBuffer);
  delete[] data->memoFields;
  delete[] data->fields;
  data->structTag = 0;
  delete data;
}

int dfile4close(DATA4FILE* dfile) {
  int result = 0;
  dfile4unlink(dfile);
  if (file4isOpen(&dfile->memoFile)) {
    const int rc = file4close(&dfile->memoFile);
    if (rc < 0) result = rc;
  }
  if (file4isOpen(&dfile->file)) {
    const int rc = file4close(&dfile->file);
    if (rc < 0 && result == 0) result = rc;
  }
  std::free(dfile->descriptors);
  std::free(dfile->name);
  dfile->structTag = 0;
  std::free(dfile);
  return result;
}

int d4close(DATA4* data) {
  if (!data) return error4(nullptr, E4_PARM_NULL, L4_D4CLOSE);
  if (data->structTag != kStructTag || !data->c4) return error4(data->c4, E4_PARM, L4_D4CLOSE);
  CODE4* c4 = data->c4;
  DATA4FILE* dfile = data->dataFile;
  // Work that writes runs only while no error is pending; releasing always runs.
  int result = 0;
  auto keep = [&result](int rc) {
    if (rc < 0 && result == 0) result = rc;
  };
  if (c4->errorCode >= 0) {
    int rc = d4updateRecord(data, 0);
    if (rc == E4_UNIQUE) {
      c4->errorCode = 0;
      rc = 0;
    }
    keep(rc);
  }
  if (c4->errorCode >= 0) {
    keep(d4unlock(data));
  } else {
    ERROR4SUSPEND suspend(c4);
    d4unlockRanges(data);
  }
  keep(d4closeIndexes(data));
  d4unlink(data);
  const bool last = --dfile->userCount <= 0;
  d4freeHandle(data);
  if (last) {
    // The last close runs even when an error is pending, so that no handle is left behind and the
    // file ends consistent: the count reaches the header once the records are out, and records
    // the header does not cover (a flush that failed) are cut off.
    ERROR4SUSPEND suspend(c4, ERROR4SUSPEND::keepFirstError);
    suspend.clear();
    const int flushRc = dfile4flush(dfile);
    if (flushRc != 0) {
      keep(flushRc);
      suspend.clear();
      dfile4trimToHeader(dfile);
      suspend.clear();
    }
    keep(dfile4close(dfile));
    if (suspend.saved() >= 0 && result < 0) c4->errorCode = result;
  }
  return result;
}
