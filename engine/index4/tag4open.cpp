// Setting up a TAG4 from its header: node geometry and scratch buffers, the key and filter
// expressions bound to the data handle with their key routines, the unique setting; and the small
// t4 accessors.
#include <cstdlib>
#include <cstring>

#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"

// Copies the key length and node size into the node geometry, starting with a space pad and
// noTrail off, then reallocates the key buffers. keyBuf holds three slots of keyLen + 8 bytes,
// shared as keyBuf, seekBuf and bumpBuf; curKey gets one slot. For example, keyLen 10 gives
// 18-byte slots, a 54-byte keyBuf, seekBuf at offset 18 and bumpBuf at 36.
int t4initGeometry(TAG4* t, INDEX4* i4) {
  t->index = i4;
  t->geom.keyLen = t->header.keyLen;
  t->geom.nodeSize = i4->nodeSize;
  t->geom.pad = ' ';
  t->geom.noTrail = 0;
  t->descending = t->header.descending == 1;
  std::free(t->keyBuf);
  std::free(t->curKey);
  const size_t slot = t->geom.keyLen + 8u;
  t->keyBuf = static_cast<uint8_t*>(std::calloc(3, slot));
  t->curKey = static_cast<uint8_t*>(std::calloc(1, slot));
  if (!t->keyBuf || !t->curKey) return error4(i4->c4, E4_MEMORY, L4_I4OPEN);
  t->seekBuf = t->keyBuf + slot;
  t->bumpBuf = t->keyBuf + 2 * slot;
  return 0;
}

// Needs t->index, so it runs after t4initGeometry. It replaces the geometry's pad with the one
// from the key expression.
int t4initExpressions(TAG4* t, DATA4* data, long location) {
  INDEX4* i4 = t->index;
  CODE4* c4 = i4->c4;
  int number = 0;
  // Only machine collation is accepted. General and numbered collations are reported as not
  // supported, and any other value counts as corruption.
  switch (cdx4headerCollation(&t->header, &number)) {
    case Cdx4Collation::machine: break;
    case Cdx4Collation::general:
    case Cdx4Collation::numbered:
      return error4describe(c4, E4_NOT_SUPPORTED, location, i4->fileName, t->alias, nullptr);
    default: return i4corrupt(i4, location);
  }
  if (t->header.exprLen < 2) return i4corrupt(i4, location);
  EXPR4* expr = nullptr;
  int rc = expr4parseLow(data, cdx4headerExpr(&t->header), t, &expr);
  // A parse that reports no error but yields no expression is treated as corruption.
  if (rc < 0 || !expr) return rc < 0 ? rc : i4corrupt(i4, location);
  t->expr = expr;
  rc = expr4keyInfo(expr, &t->keyInfo);
  if (rc < 0) return rc;
  // An integer tag written by another engine holds its keys as numbers: 8 bytes instead of 4.
  if (t->keyInfo.keyLen != static_cast<short>(t->header.keyLen) &&
      (t->keyInfo.type != 'I' || t->header.keyLen != 8 + t->keyInfo.nullFlag ||
       expr4keyInfoIntAsNumber(&t->keyInfo) != 0))
    return i4corrupt(i4, location);
  t->geom.pad = t->keyInfo.pad;
  if (const char* ftext = cdx4headerFilter(&t->header)) {
    EXPR4* filter = nullptr;
    rc = expr4parseLow(data, ftext, t, &filter);
    if (rc < 0 || !filter) return rc < 0 ? rc : i4corrupt(i4, location);
    t->filter = filter;
    // The filter must evaluate to a logical ('L') value.
    if (expr4type(filter) != 'L') return i4corrupt(i4, location);
    // noTrail is set from the data file's compatibility setting, and only for filtered tags.
    t->geom.noTrail = data->dataFile->compatibility == 26;
  }
  return 0;
}

// seekBuf and bumpBuf point into keyBuf, so they are only cleared, not freed. Nulling every
// pointer makes a repeated call free nothing twice.
void t4free(TAG4* t) {
  if (t->index && t->path.depth) t4cursorRelease(t);
  if (t->expr) expr4free(t->expr);
  if (t->filter) expr4free(t->filter);
  t->expr = t->filter = nullptr;
  t4pendingDrop(t);
  std::free(t->keyBuf);
  std::free(t->curKey);
  t->keyBuf = t->curKey = t->seekBuf = t->bumpBuf = nullptr;
}

// Candidate tags turn E4_UNIQUE into E4_CANDIDATE and any other context default into 15. Unique
// tags take the context default, and all other tags give 0.
short t4uniqueDefault(const TAG4* t, CODE4* c4) {
  if (t->header.typeCode & kCdx4TypeCandidate) return c4->errDefaultUnique == E4_UNIQUE ? E4_CANDIDATE : 15;
  if (t->header.typeCode & kCdx4TypeUnique) return c4->errDefaultUnique;
  return 0;
}

// The stored setting counts only when the header marks the tag unique or candidate.
int t4unique(const TAG4* t) {
  if (!t) return 0;
  if (!(t->header.typeCode & (kCdx4TypeUnique | kCdx4TypeCandidate))) return 0;
  return t->unique;
}

int t4uniqueSet(TAG4* t, short unique) {
  if (!t) return E4_PARM_NULL;
  switch (unique) {
    case 0:
    case R4_UNIQUE:
    case R4_UNIQUE_CONTINUE:
    case E4_UNIQUE:
    case 15:
    case E4_CANDIDATE: t->unique = unique; return 0;
    default: return error4(t->index->c4, E4_TAG_INFO, L4_T4UNIQUESET);
  }
}

const char* t4alias(const TAG4* t) { return t ? t->alias : nullptr; }
const char* t4exprSource(const TAG4* t) { return t ? cdx4headerExpr(&t->header) : nullptr; }
const char* t4filterSource(const TAG4* t) { return t ? cdx4headerFilter(&t->header) : nullptr; }
int t4keyLen(const TAG4* t) { return t ? static_cast<int>(t->geom.keyLen) : static_cast<int>(E4_PARM_NULL); }

// Gives 0 with a null key when the filter rejects the record, 1 with the evaluated key, or a
// negative error.
int t4recordKey(TAG4* t, const uint8_t** key) {
  *key = nullptr;
  if (!t->expr) return E4_PARM;
  if (t->filter) {
    const int ok = expr4true(t->filter);
    if (ok < 0) return ok;
    if (!ok) return 0;
  }
  return t4recordKeyUnfiltered(t, key);
}

int t4recordKeyUnfiltered(TAG4* t, const uint8_t** key) {
  *key = nullptr;
  if (!t->expr) return E4_PARM;
  char* k = nullptr;
  const int len = expr4keyWith(t->expr, &k, &t->keyInfo);
  if (len < 0) return len;
  // A key whose length differs from the tag's key length is raised as an error rather than
  // returned.
  if (len != t->geom.keyLen) return error4(t->index->c4, E4_INFO, L4_T4ADD);
  *key = reinterpret_cast<const uint8_t*>(k);
  return 1;
}

int expr4key(EXPR4* expr, char** key, TAG4* tag) {
  if (!expr || !key || !tag) return error4(expr ? expr->c4 : nullptr, E4_PARM_NULL, L4_EXPR4KEY);
  return expr4keyWith(expr, key, &tag->keyInfo);
}
