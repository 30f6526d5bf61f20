// Moving a data handle through its selected tag: top, bottom and skip in tag order (descending tags
// mirrored), landing on the record of a tag entry past entries beyond the visible record count,
// and the seek check that passes over stale entries.
#include <cstring>

#include "engine/index4/d4keys.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"

namespace {

long visibleCount(DATA4* data) {
  const long n = d4recCount(data);
  return n < 0 ? 0 : n;
}

// Beginning of file in tag order: the first record of the tag with the flag set.
int goBof(DATA4* data, TAG4* t) {
  int rc = t->descending ? t4last(t) : t4first(t);
  if (rc < 0) return rc;
  if (rc == R4_EOF) {
    rc = d4goEof(data);
    if (rc < 0) return rc;
    data->bofFlag = 1;
    return R4_BOF;
  }
  rc = d4tagLand(data, t, 1);
  if (rc != 0) return rc == R4_EOF ? R4_BOF : rc;
  data->bofFlag = 1;
  return R4_BOF;
}

// Places the tag on the data handle's current record: 0 when the record's entry is there, else
// the tag stands on the first entry after the record's place in byte order (T4_EOF when none) and
// 2 is returned.
int placeOnRecord(DATA4* data, TAG4* t) {
  if (t->state == T4_ON && t->curRec == static_cast<uint32_t>(data->recNo)) return 0;
  const uint8_t* key = nullptr;
  int rc = 0;
  if (t->filter) {
    // A record outside the filter still has a place in key order.
    char* k = nullptr;
    rc = expr4key(t->expr, &k, t);
    key = reinterpret_cast<const uint8_t*>(k);
  } else {
    rc = t4recordKey(t, &key);
  }
  if (rc < 0) return rc;
  std::memcpy(t->keyBuf, key, t->geom.keyLen);
  rc = t4go(t, t->keyBuf, static_cast<unsigned long>(data->recNo));
  if (rc < 0) return rc;
  return rc == 0 ? 0 : R4_AFTER;
}

}  // namespace

int d4indexesRefresh(DATA4* data) {
  for (INDEX4* i = data->indexes; i; i = i->next) {
    const int rc = i4versionCheck(i);
    if (rc < 0) return rc;
  }
  return 0;
}

int d4tagStep(TAG4* t, long n, long* moved) {
  const int rc = t4step(t, t->descending ? -n : n, moved);
  if (t->descending) *moved = -*moved;
  return rc;
}

int d4tagLand(DATA4* data, TAG4* t, int dir) {
  long count = visibleCount(data);
  // An entry beyond the count may be a record another handle appended: read the count again once.
  if (t->state == T4_ON && t4curRecNo(t) > static_cast<unsigned long>(count))
    count = dfile4recCountRefresh(data->dataFile);
  while (t->state == T4_ON && t4curRecNo(t) > static_cast<unsigned long>(count)) {
    long moved = 0;
    const int rc = d4tagStep(t, dir, &moved);
    if (rc < 0) return rc;
    if (moved == 0) return dir > 0 ? R4_EOF : R4_BOF;
  }
  if (t->state != T4_ON) return dir > 0 ? R4_EOF : R4_BOF;
  return d4goData(data, static_cast<long>(t4curRecNo(t)));
}

int d4tagSeekCheck(DATA4* data, TAG4* t, int result, const uint8_t* key, unsigned len) {
  for (;;) {
    if (result == R4_EOF || t->state != T4_ON) return d4goEof(data);
    int rc = d4tagLand(data, t, 1);
    if (rc == R4_EOF) return d4goEof(data);
    if (rc != 0) return rc;
    if (d4locked(data, data->recNo)) return result;
    const uint8_t* now = nullptr;
    rc = t4recordKey(t, &now);
    if (rc < 0) return rc;
    if (rc == 1 && std::memcmp(now, t4curKey(t), t->geom.keyLen) == 0) return result;
    // A stale entry: the record no longer has this key. Try the next one.
    long moved = 0;
    rc = d4tagStep(t, 1, &moved);
    if (rc < 0) return rc;
    if (moved == 0) return d4goEof(data);
    if (result == 0 && std::memcmp(t4curKey(t), key, len) != 0) result = R4_AFTER;
  }
}

int d4tagSelectedTop(DATA4* data) {
  TAG4* t = data->tagSelected;
  int rc = d4updateRecord(data, 0);
  if (rc == 0) rc = d4indexesRefresh(data);
  if (rc != 0) return rc;
  rc = t->descending ? t4last(t) : t4first(t);
  if (rc == 0) rc = d4tagLand(data, t, 1);
  if (rc == R4_EOF) {
    rc = d4goEof(data);
    if (rc < 0) return rc;
    data->bofFlag = 1;
    return R4_EOF;
  }
  return rc;
}

int d4tagSelectedBottom(DATA4* data) {
  TAG4* t = data->tagSelected;
  int rc = d4updateRecord(data, 0);
  if (rc == 0) rc = d4indexesRefresh(data);
  if (rc != 0) return rc;
  rc = t->descending ? t4first(t) : t4last(t);
  if (rc == 0) rc = d4tagLand(data, t, -1);
  if (rc == R4_EOF || rc == R4_BOF) {
    rc = d4goEof(data);
    if (rc < 0) return rc;
    data->bofFlag = 1;
    return R4_EOF;
  }
  return rc;
}

int d4tagSelectedSkip(DATA4* data, long n) {
  TAG4* t = data->tagSelected;
  CODE4* c4 = data->c4;
  if (n > 0 && data->eofFlag) return R4_EOF;
  int rc = d4updateRecord(data, 0);
  if (rc == 0) rc = d4indexesRefresh(data);
  if (rc != 0) return rc;
  if (data->eofFlag) {
    if (n == 0) return R4_EOF;
    // From end of file a backward skip starts at the bottom, which counts as the first step.
    rc = d4tagSelectedBottom(data);
    if (rc != 0) return rc;
    n += 1;
    if (n == 0) return 0;
  } else if (data->recNo < 1) {
    return error4describe(c4, E4_PARM, L4_D4SKIP, data->alias, "no current record", nullptr);
  }
  rc = placeOnRecord(data, t);
  if (rc < 0) return rc;
  long want = n;
  if (rc == R4_AFTER) {
    // The tag stands just after the record's place (in byte order).
    const bool forwardBytes = (n > 0) != t->descending;
    if (t->state != T4_ON) {
      // Nothing lies after the record's place in byte order.
      if (forwardBytes) return n > 0 ? d4goEof(data) : goBof(data, t);
      rc = t4last(t);
      if (rc < 0) return rc;
      if (rc == R4_EOF) return d4goEof(data);
      want += n > 0 ? -1 : 1;
    } else if (forwardBytes) {
      want += n > 0 ? -1 : 1;
    }
  }
  const int dir = n < 0 ? -1 : 1;
  long moved = 0;
  if (want != 0 && (rc = d4tagStep(t, want, &moved)) < 0) return rc;
  if (moved != want) {
    if (dir > 0) return d4goEof(data);
    rc = goBof(data, t);
    return rc;
  }
  rc = d4tagLand(data, t, dir);
  if (rc == R4_EOF) return d4goEof(data);
  if (rc == R4_BOF) return goBof(data, t);
  return rc;
}
