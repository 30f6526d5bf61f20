// Small accessors of an open table: structure check, alias, file name, record number and buffer,
// deletion flag, changed flag, beginning/end flags, field count, record positions, d4blank.
#include <cstring>

#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

// Returns 0 for a handle with the right tag, a context and a data file. Otherwise it raises an
// error, sending it to the handle's context only when that context's own tag checks out. Every
// accessor in this file begins with this check.
int d4check(DATA4* data, long location) {
  if (!data) return error4(nullptr, E4_PARM_NULL, location);
  if (data->structTag != kStructTag || !data->c4 || !data->dataFile)
    return error4describe(data->c4 && data->c4->structTag == kStructTag ? data->c4 : nullptr, E4_PARM, location,
                          "Function was Passed an Invalid Structure Pointer", nullptr, nullptr);
  return 0;
}

const char* d4alias(DATA4* data) { return d4check(data, L4_D4ALIAS) == 0 ? data->alias : nullptr; }

int d4aliasSet(DATA4* data, const char* alias) {
  if (int rc = d4check(data, L4_D4ALIASSET)) return rc;
  if (!alias) return error4(data->c4, E4_PARM_NULL, L4_D4ALIASSET);
  // A longer alias is cut to the buffer size minus one, and the terminator is always set.
  std::strncpy(data->alias, alias, sizeof data->alias - 1);
  data->alias[sizeof data->alias - 1] = 0;
  return 0;
}

const char* d4fileName(DATA4* data) { return d4check(data, L4_D4ALIAS) == 0 ? data->dataFile->name : nullptr; }

// -1 on a failed check is distinct from any real record number.
long d4recNo(DATA4* data) { return d4check(data, L4_D4RECNO) == 0 ? data->recNo : -1; }

char* d4record(DATA4* data) { return d4check(data, L4_D4RECORD) == 0 ? data->record : nullptr; }

long d4recWidth(DATA4* data) {
  return d4check(data, L4_D4RECORD) == 0 ? static_cast<long>(data->dataFile->recLen) : 0;
}

int d4deleted(DATA4* data) {
  if (int rc = d4check(data, L4_D4DELETED)) return rc;
  // Any first byte other than a space counts as deleted.
  return data->record[0] != ' ';
}

void d4delete(DATA4* data) {
  // An already-deleted record is left alone, so the changed flag is not set needlessly.
  if (d4check(data, L4_D4DELETED) != 0 || data->record[0] == '*') return;
  data->record[0] = '*';
  data->recordChanged = 1;
}

void d4recall(DATA4* data) {
  if (d4check(data, L4_D4DELETED) != 0 || data->record[0] == ' ') return;
  data->record[0] = ' ';
  data->recordChanged = 1;
}

// A positive flag sets the changed flag, 0 clears it, and a negative flag only queries it. The
// previous value is returned in every case.
int d4changed(DATA4* data, int flag) {
  if (int rc = d4check(data, L4_D4CHANGED)) return rc;
  const int previous = data->recordChanged;
  if (flag > 0)
    data->recordChanged = 1;
  else if (flag == 0)
    data->recordChanged = 0;
  return previous;
}

int d4bof(DATA4* data) { return d4check(data, L4_D4RECNO) == 0 ? data->bofFlag : -1; }
int d4eof(DATA4* data) { return d4check(data, L4_D4RECNO) == 0 ? data->eofFlag : -1; }

int d4numFields(DATA4* data) { return d4check(data, L4_D4NUMFIELDS) == 0 ? data->numFields : -1; }

// Does no check. Record 1 starts right after the header: for example, headerLen 296, recLen 50 and
// recNo 3 give 396.
uint64_t d4recordPosition(DATA4* data, long recNo) {
  const DATA4FILE* d = data->dataFile;
  return static_cast<uint64_t>(d->headerLen) + static_cast<uint64_t>(recNo - 1) * d->recLen;
}

int d4blank(DATA4* data) {
  if (int rc = d4check(data, L4_D4BLANK)) return rc;
  // Refuses while the context holds a pending error.
  if (data->c4->errorCode < 0) return -1;
  d4blankBuffer(data);
  // A blanked record has empty memos, written as such by the next append or write.
  for (int i = 0; i < data->numMemoFields; ++i) {
    F4MEMO* m = &data->memoFields[i];
    m->len = 0;
    m->mustRead = 0;
    m->isChanged = 1;
    // Zeroing the first two bytes leaves the cached text empty.
    if (m->contents) m->contents[0] = m->contents[1] = 0;
  }
  data->recordChanged = 1;
  return 0;
}
