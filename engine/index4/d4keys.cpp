// The hooks the record code calls into the indexes: keys of an appended record added to every tag
// (undone tag by tag when one refuses), keys of a rewritten record replaced (and put back on a
// refusal), the production index opened, created and given its unique codes, and the indexes of a
// handle flushed, locked, unlocked and closed.
#include <cstring>

#include "engine/code4/error4suspend.h"
#include "engine/index4/d4keys.h"
#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"

namespace {

// Calls f(tag) for every tag of every index of the handle, in order, until f returns non-zero.
template <typename F>
int eachTag(DATA4* data, F f) {
  for (INDEX4* i = data->indexes; i; i = i->next)
    for (TAG4* t = i->tags; t; t = t->next)
      if (int rc = f(t)) return rc;
  return 0;
}

int lockAll(DATA4* data) {
  for (INDEX4* i = data->indexes; i; i = i->next)
    if (int rc = i4lock(i)) return rc;
  return 0;
}

// Evaluates the tag's key of the old record buffer (kept in recordOld) into out; 1 when the old
// record passes the filter, 0 when not, or an error.
int oldKey(DATA4* data, TAG4* t, uint8_t* out) {
  char* current = data->record;
  data->record = data->recordOld;
  const uint8_t* key = nullptr;
  const int rc = t4recordKey(t, &key);
  if (rc == 1) std::memcpy(out, key, t->geom.keyLen);
  data->record = current;
  return rc;
}

int newKey(TAG4* t, uint8_t* out) {
  const uint8_t* key = nullptr;
  const int rc = t4recordKey(t, &key);
  if (rc == 1) std::memcpy(out, key, t->geom.keyLen);
  return rc;
}

// Both keys of a record for a tag: *changed is false when the tag is left alone.
int bothKeys(DATA4* data, TAG4* t, int* hasOld, int* hasNew, bool* changed) {
  *hasOld = oldKey(data, t, t->keyBuf);
  if (*hasOld < 0) return *hasOld;
  *hasNew = newKey(t, t->bumpBuf);
  if (*hasNew < 0) return *hasNew;
  *changed = *hasOld != *hasNew || (*hasNew && std::memcmp(t->keyBuf, t->bumpBuf, t->geom.keyLen) != 0);
  return 0;
}

// Puts the old keys back for every changed tag before stop (null: all tags).
int unwriteUntil(DATA4* data, long recNo, TAG4* stop) {
  ERROR4SUSPEND suspend(data->c4);
  int first = 0;
  eachTag(data, [&](TAG4* t) {
    if (t == stop) return 1;
    int hasOld = 0, hasNew = 0;
    bool changed = false;
    int rc = bothKeys(data, t, &hasOld, &hasNew, &changed);
    if (rc == 0 && changed) {
      if (hasNew) rc = t4remove(t, t->bumpBuf, static_cast<unsigned long>(recNo));
      if (rc >= 0 && hasOld) rc = t4add(t, t->keyBuf, static_cast<unsigned long>(recNo), 0);
    }
    if (rc < 0 && first == 0) first = rc;
    suspend.clear();
    return 0;
  });
  return first;
}

}  // namespace

int d4appendKeys(DATA4* data, long newRecNo) {
  CODE4* c4 = data->c4;
  if (!data->indexes) return 0;
  int rc = lockAll(data);
  if (rc != 0) return rc;
  eachTag(data, [](TAG4* t) { return t->added = 0; });
  TAG4* failed = nullptr;
  // Tags with the same filter text share one evaluation of it.
  const char* lastFilter = nullptr;
  int lastPass = 0;
  rc = eachTag(data, [&](TAG4* t) {
    const uint8_t* key = nullptr;
    const char* ftext = t4filterSource(t);
    int r;
    if (ftext && lastFilter && std::strcmp(ftext, lastFilter) == 0) {
      r = lastPass ? t4recordKeyUnfiltered(t, &key) : 0;
    } else {
      r = t4recordKey(t, &key);
      if (ftext && r >= 0) {
        lastFilter = ftext;
        lastPass = r;
      }
    }
    if (r == 1) r = t4add(t, key, static_cast<unsigned long>(newRecNo), static_cast<short>(t4unique(t)));
    if (r == 0 && key) t->added = 1;
    if (r == R4_UNIQUE_CONTINUE) r = 0;
    if (r != 0) failed = t;
    return r;
  });
  if (rc == 0) return 0;
  // A tag refused: take the keys of this record out of the tags that took them.
  ERROR4SUSPEND suspend(c4);
  eachTag(data, [&](TAG4* t) {
    if (t == failed) return 1;
    const uint8_t* key = nullptr;
    if (t->added && t4recordKey(t, &key) == 1) t4removeAdded(t, key, static_cast<uint32_t>(newRecNo));
    t->added = 0;
    suspend.clear();
    return 0;
  });
  return rc;
}

int d4appendKeysUndo(DATA4* data, long newRecNo) {
  int first = 0;
  eachTag(data, [&](TAG4* t) {
    const uint8_t* key = nullptr;
    int rc = t4recordKey(t, &key);
    if (rc == 1) rc = t4removeAdded(t, key, static_cast<uint32_t>(newRecNo));
    if (rc < 0 && first == 0) first = rc;
    return 0;
  });
  return first;
}

int d4writeKeys(DATA4* data, long recNo) {
  if (!data->indexes) return 0;
  if (data->recordOldValid && data->recNo == recNo &&
      std::memcmp(data->record, data->recordOld, data->dataFile->recLen) == 0)
    return 0;
  bool locked = false;
  TAG4* refused = nullptr;
  int result = 0;
  const int rc = eachTag(data, [&](TAG4* t) {
    int hasOld = 0, hasNew = 0;
    bool changed = false;
    int r = bothKeys(data, t, &hasOld, &hasNew, &changed);
    if (r != 0) return r;
    if (!changed) return 0;
    if (!locked) {
      if ((r = lockAll(data)) != 0) return r;
      locked = true;
    }
    if (hasOld && (r = t4remove(t, t->keyBuf, static_cast<unsigned long>(recNo))) < 0) return r;
    if (!hasNew) return 0;
    r = t4add(t, t->bumpBuf, static_cast<unsigned long>(recNo), static_cast<short>(t4unique(t)));
    if (r == R4_UNIQUE || r == E4_UNIQUE) {
      refused = t;
      result = r;
      if (hasOld) {
        ERROR4SUSPEND suspend(data->c4);
        t4add(t, t->keyBuf, static_cast<unsigned long>(recNo), 0);
      }
      return r;
    }
    return r < 0 ? r : 0;
  });
  if (refused) {
    unwriteUntil(data, recNo, refused);
    return result;
  }
  return rc;
}

int d4unwriteKeys(DATA4* data, long recNo) { return unwriteUntil(data, recNo, nullptr); }

int d4openProductionIndex(DATA4* data) {
  if (i4open(data, nullptr)) return 0;
  return data->c4->errorCode != 0 ? data->c4->errorCode : -1;
}

int d4createProductionIndex(DATA4* data, const TAG4INFO* tags) {
  if (i4create(data, nullptr, tags)) return 0;
  return data->c4->errorCode != 0 ? data->c4->errorCode : -1;
}

int d4tagsApplyInfo(DATA4* data, const TAG4INFO* tags) {
  if (!tags) return 0;
  TAG4* t = nullptr;
  for (const TAG4INFO* info = tags; info->name; ++info) {
    if (*info->name) {
      t = nullptr;
      for (INDEX4* i = data->indexes; i && !t; i = i->next) t = i4tag(i, info->name);
    } else {
      t = d4tagNext(data, t);
    }
    if (!t)
      return error4describe(data->c4, E4_NAME_NOT_FOUND, L4_DESC_TAG_NOT_FOUND, data->alias, info->name, nullptr);
    t->unique = info->unique;
  }
  return 0;
}

int d4closeIndexes(DATA4* data) {
  int first = 0;
  while (data->indexes) {
    const int rc = i4closeLow(data->indexes);
    if (rc < 0 && first == 0) first = rc;
  }
  data->tagSelected = nullptr;
  return first;
}

int d4flushIndexes(DATA4* data) {
  for (INDEX4* i = data->indexes; i; i = i->next)
    if (int rc = i4flush(i)) return rc;
  return 0;
}

int d4lockIndexes(DATA4* data) { return lockAll(data); }

int d4unlockIndexes(DATA4* data) {
  int first = 0;
  for (INDEX4* i = data->indexes; i; i = i->next) {
    const int rc = i4unlock(i);
    if (rc < 0 && first == 0) first = rc;
  }
  return first;
}
