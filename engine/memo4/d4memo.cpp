// The memos of a table's current record as a whole: references in the record buffer, marking them
// for a fresh read, resetting, writing the changed ones when the record is appended or written,
// and d4validateMemoIds, which keeps a stale buffer from pointing at blocks it no longer owns.
#include <cstdlib>
#include <cstring>

#include "engine/data4/data4bytes.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

long f4memoRef(const FIELD4* field, const char* record) {
  const char* p = record + field->offset;
  if (field->len == 4) return static_cast<long>(x4get32le(p));
  return c4atol(p, field->len);
}

void f4memoRefSet(const FIELD4* field, char* record, long block) {
  char* p = record + field->offset;
  if (field->len == 4) {
    x4put32le(p, static_cast<uint32_t>(block));
  } else if (block == 0) {
    std::memset(p, ' ', field->len);
  } else {
    c4ltoa45(block, p, field->len);
  }
}

int d4memoReset(DATA4* data) {
  for (int i = 0; i < data->numMemoFields; ++i) {
    F4MEMO* m = &data->memoFields[i];
    m->len = 0;
    m->isChanged = 0;
    m->mustRead = 0;
    if (m->contents) m->contents[0] = m->contents[1] = 0;
  }
  return 0;
}

int d4memoMarkRead(DATA4* data) {
  for (int i = 0; i < data->numMemoFields; ++i) {
    F4MEMO* m = &data->memoFields[i];
    m->len = 0;
    m->isChanged = 0;
    m->mustRead = 1;
  }
  return 0;
}

int d4memoRelease(DATA4* data) {
  for (int i = 0; i < data->numMemoFields; ++i) {
    F4MEMO* m = &data->memoFields[i];
    std::free(m->contents);
    m->contents = nullptr;
    m->len = m->lenMax = 0;
  }
  return 0;
}

int d4memoWrite(DATA4* data, int isAppend) {
  for (int i = 0; i < data->numMemoFields; ++i) {
    F4MEMO* m = &data->memoFields[i];
    FIELD4* field = m->field;
    if (isAppend && !m->isChanged) {
      // A record appended as it was read still references its original's blocks: the copy gets
      // blocks of its own.
      if (f4memoRef(field, data->record) == 0) continue;
      const int rc = f4memoRead(field);
      if (rc < 0) return rc;
    } else if (!m->isChanged) {
      continue;
    }
    long block = isAppend ? 0 : f4memoRef(field, data->record);
    const int rc = memo4fileWrite(data->dataFile, &block, m->contents, m->len, !isAppend);
    if (rc != 0) return rc;
    if (block != 0 || !f4null(field)) f4memoRefSet(field, data->record, block);
  }
  return 0;
}

void d4memoRefsFromOld(DATA4* data) {
  for (int i = 0; i < data->numMemoFields; ++i) {
    const F4MEMO* m = &data->memoFields[i];
    if (m->isChanged) continue;
    const FIELD4* f = m->field;
    std::memcpy(data->record + f->offset, data->recordOld + f->offset, f->len);
  }
}

int d4validateMemoIds(DATA4* data) {
  if (int rc = d4check(data, L4_D4VALIDATEMEMOIDS)) return rc;
  if (data->recordOldValid) d4memoRefsFromOld(data);
  return 0;
}
