// Seeking through the default tag: by text (partial keys on character tags), by number, and the
// seek-next forms that move to the following record with the same key. Descending tags are
// searched for the last key beginning with the search bytes, which comes first in their order.
#include <cstring>

#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"

namespace {

// Tag, flushed record and fresh nodes for a seek: 0, R4_NO_TAG, or an error.
int prepare(DATA4* data, long location, TAG4** tag) {
  if (int rc = d4check(data, location)) return rc;
  if (data->c4->errorCode < 0) return -1;
  *tag = d4tagDefault(data);
  if (!*tag) return R4_NO_TAG;
  int rc = d4updateRecord(data, 0);
  if (rc == 0) rc = d4indexesRefresh(data);
  return rc;
}

// Builds the search key of a text into tag->keyBuf; returns the search length.
int textKey(DATA4* data, TAG4* t, const char* bytes, int len, unsigned* searchLen) {
  const int keyLen = t->geom.keyLen;
  if (len == 0 && data->dataFile->compatibility == kCompatVfp) {
    std::memset(t->keyBuf, 0, keyLen);
    *searchLen = keyLen;
    return 0;
  }
  int outLen = 0;
  const int rc = expr4strToKey(&t->keyInfo, bytes, len, reinterpret_cast<char*>(t->keyBuf), &outLen);
  if (rc < 0) return error4(data->c4, rc, L4_D4SEEKN);
  if (outLen > keyLen) outLen = keyLen;
  *searchLen = static_cast<unsigned>(outLen > 0 ? outLen : 0);
  return 0;
}

int doubleKey(DATA4* data, TAG4* t, double value, long location) {
  const int rc = expr4doubleToKey(&t->keyInfo, value, reinterpret_cast<char*>(t->keyBuf));
  if (rc == E4_SEEK_DOUBLE) return error4(data->c4, E4_SEEK_DOUBLE, location);
  if (rc < 0) return error4(data->c4, rc, location);
  return 0;
}

// Positions the tag for key[0..len) in its own order: 0, 2 or 3.
int position(TAG4* t, const uint8_t* key, unsigned len) {
  if (!t->descending) return t4seekKey(t, key, len);
  // The last entry beginning with the search bytes: find the first entry not below the search
  // bytes plus one, then step back.
  uint8_t* b = t->bumpBuf;
  std::memcpy(b, key, len);
  int i = static_cast<int>(len) - 1;
  for (; i >= 0; --i)
    if (++b[i] != 0) break;
  int rc = i < 0 ? R4_EOF : t4seekKey(t, b, len);
  if (rc < 0) return rc;
  if (rc == R4_EOF) {
    rc = t4last(t);
  } else {
    long moved = 0;
    rc = t4step(t, -1, &moved);
    if (rc < 0) return rc;
    if (moved == 0) {
      t4cursorRelease(t);
      t->state = T4_EOF;
      return R4_EOF;
    }
  }
  if (rc != 0) return rc;
  return std::memcmp(t4curKey(t), key, len) == 0 ? 0 : R4_AFTER;
}

int seekKey(DATA4* data, TAG4* t, unsigned len) {
  uint8_t* k = t->seekBuf;
  std::memcpy(k, t->keyBuf, t->geom.keyLen);
  const int rc = position(t, k, len);
  if (rc < 0) return rc;
  return d4tagSeekCheck(data, t, rc, k, len);
}

// Seek-next: from the current record's entry to the following one when its key matches.
int seekNext(DATA4* data, TAG4* t, unsigned len) {
  uint8_t* k = t->seekBuf;
  std::memcpy(k, t->keyBuf, t->geom.keyLen);
  bool onRecord = data->recNo >= 1 && !data->eofFlag;
  if (onRecord && !(t->state == T4_ON && t->curRec == static_cast<uint32_t>(data->recNo))) {
    const uint8_t* own = nullptr;
    int rc = t4recordKey(t, &own);
    if (rc < 0) return rc;
    if (rc == 0) {
      onRecord = false;
    } else {
      std::memcpy(t->keyBuf, own, t->geom.keyLen);
      rc = t4go(t, t->keyBuf, static_cast<unsigned long>(data->recNo));
      if (rc < 0) return rc;
      onRecord = rc == 0;
    }
  }
  if (!onRecord || std::memcmp(t4curKey(t), k, len) != 0) {
    const int rc = position(t, k, len);
    if (rc < 0) return rc;
    return d4tagSeekCheck(data, t, rc, k, len);
  }
  long moved = 0;
  int rc = d4tagStep(t, 1, &moved);
  if (rc < 0) return rc;
  if (moved == 0) return d4goEof(data);
  if (std::memcmp(t4curKey(t), k, len) == 0) return d4tagSeekCheck(data, t, 0, k, len);
  rc = d4tagSeekCheck(data, t, R4_AFTER, k, len);
  return rc == R4_AFTER ? R4_ENTRY : rc;
}

}  // namespace

namespace {

// The text and number forms of seek and seek-next.
int seekText(DATA4* data, const char* bytes, int len, long location, bool next) {
  TAG4* t = nullptr;
  int rc = prepare(data, location, &t);
  if (rc != 0) return rc;
  if (!bytes && len > 0) return error4(data->c4, E4_PARM_NULL, location);
  unsigned searchLen = 0;
  if ((rc = textKey(data, t, bytes, len, &searchLen)) < 0) return rc;
  return next ? seekNext(data, t, searchLen) : seekKey(data, t, searchLen);
}

int seekNumber(DATA4* data, double value, long location, bool next) {
  TAG4* t = nullptr;
  int rc = prepare(data, location, &t);
  if (rc != 0) return rc;
  if ((rc = doubleKey(data, t, value, location)) < 0) return rc;
  return next ? seekNext(data, t, t->geom.keyLen) : seekKey(data, t, t->geom.keyLen);
}

}  // namespace

int d4seek(DATA4* data, const char* text) {
  return d4seekN(data, text, text ? static_cast<int>(std::strlen(text)) : 0);
}

int d4seekN(DATA4* data, const char* bytes, int len) { return seekText(data, bytes, len, L4_D4SEEKN, false); }
int d4seekDouble(DATA4* data, double value) { return seekNumber(data, value, L4_D4SEEKDOUBLE, false); }

int d4seekNext(DATA4* data, const char* text) {
  return d4seekNextN(data, text, text ? static_cast<int>(std::strlen(text)) : 0);
}

int d4seekNextN(DATA4* data, const char* bytes, int len) { return seekText(data, bytes, len, L4_D4SEEKNEXTN, true); }
int d4seekNextDouble(DATA4* data, double value) { return seekNumber(data, value, L4_D4SEEKNEXTDOUBLE, true); }
