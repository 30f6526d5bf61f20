// Opening an index file: the header at offset 0, the tag directory walked in key order, each tag's
// header and expressions; and the life of an open index: version counter, lock, flush and close.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/code4/error4suspend.h"
#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"
#include "platform/env.h"

namespace {

constexpr int kMaxTags = 4096;
constexpr uint64_t kIndexLockPos = 0x7FFFFFFEULL;

uint64_t roundUp(uint64_t v, uint64_t unit) { return (v + unit - 1) / unit * unit; }

// The tag name of a directory key or a file name: at most 10 characters, upper case.
void setAlias(TAG4* t, const char* text, size_t len) {
  size_t n = 0;
  for (size_t i = 0; i < len && n < kCdx4TagNameMax && text[i]; ++i)
    t->alias[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  while (n > 0 && t->alias[n - 1] == ' ') --n;
  t->alias[n] = 0;
}

TAG4* tagAppend(INDEX4* i4) {
  auto* t = static_cast<TAG4*>(std::calloc(1, sizeof(TAG4)));
  if (!t) return nullptr;
  TAG4** link = &i4->tags;
  while (*link) link = &(*link)->next;
  *link = t;
  i4->numTags++;
  t->index = i4;
  return t;
}

int readTagHeader(INDEX4* i4, TAG4* t, uint64_t pos) {
  if (pos % kCdx4Block != 0 || pos + kCdx4HeaderSize > i4->fileLen) return i4corrupt(i4, L4_I4OPEN);
  uint8_t image[kCdx4HeaderSize];
  const int rc = file4readAll(&i4->file, pos, image, sizeof image);
  if (rc != 0) return rc < 0 ? rc : i4corrupt(i4, L4_I4OPEN);
  if (cdx4headerDecode(&t->header, image) != 0 || t->header.typeCode < 32) return i4corrupt(i4, L4_I4OPEN);
  t->headerPos = static_cast<uint32_t>(pos);
  return t4initGeometry(t, i4);
}

// Walks the directory's leaves and reads the header of every tag it lists.
int readDirectory(INDEX4* i4) {
  TAG4* dir = &i4->dirTag;
  if (dir->header.keyLen != kCdx4DirKeyLen) return i4corrupt(i4, L4_I4OPEN);
  int rc = t4initGeometry(dir, i4);
  if (rc < 0) return rc;
  std::strcpy(dir->alias, "");
  rc = t4first(dir);
  while (rc == 0 && dir->state == T4_ON) {
    if (i4->numTags >= kMaxTags) return i4corrupt(i4, L4_I4OPEN);
    TAG4* t = tagAppend(i4);
    if (!t) return error4(i4->c4, E4_MEMORY, L4_I4OPEN);
    setAlias(t, reinterpret_cast<const char*>(t4curKey(dir)), kCdx4DirKeyLen);
    rc = readTagHeader(i4, t, static_cast<uint64_t>(t4curRecNo(dir)) * i4->multiplier);
    if (rc < 0) break;
    long moved = 0;
    rc = t4step(dir, 1, &moved);
    if (rc == 0 && moved == 0) break;
  }
  t4cursorRelease(dir);
  return rc < 0 ? rc : 0;
}

std::string baseName(const char* path) {
  std::string s(path);
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  const size_t dot = s.find_last_of('.');
  if (dot != std::string::npos) s = s.substr(0, dot);
  return s;
}

// Writes the first 16 bytes of the header at offset 0 and of every tag whose root moved.
int writeStarts(INDEX4* i4) {
  uint8_t start[16];
  CDX4HEADER& dir = i4->dirTag.header;
  for (TAG4* t = i4->tags; t; t = t->next) {
    if (!t->rootChanged || i4->singleTag) continue;
    cdx4headerEncodeStart(&t->header, start);
    const int rc = file4write(&i4->file, t->headerPos, start, sizeof start);
    if (rc < 0) return rc;
    t->rootChanged = 0;
  }
  if (!i4->headerChanged && dir.version == i4->versionWritten && !(i4->singleTag && i4->tags->rootChanged))
    return 0;
  CDX4HEADER h = i4->singleTag ? i4->tags->header : dir;
  h.freeList = dir.freeList;
  h.version = dir.version;
  cdx4headerEncodeStart(&h, start);
  const int rc = file4write(&i4->file, 0, start, sizeof start);
  if (rc < 0) return rc;
  if (i4->singleTag) i4->tags->rootChanged = 0;
  i4->headerChanged = 0;
  i4->versionWritten = i4->versionRead = dir.version;
  return 0;
}

void freeIndex(INDEX4* i4) {
  while (i4->tags) {
    TAG4* next = i4->tags->next;
    t4free(i4->tags);
    std::free(i4->tags);
    i4->tags = next;
  }
  t4free(&i4->dirTag);
  i4cacheFree(i4);
  std::free(i4->nodeImage);
  std::free(i4->fileName);
  delete i4;
}

void unlinkFromData(INDEX4* i4) {
  DATA4* data = i4->data;
  if (!data) return;
  for (INDEX4** link = &data->indexes; *link; link = &(*link)->next) {
    if (*link == i4) {
      *link = i4->next;
      break;
    }
  }
  if (data->tagSelected && data->tagSelected->index == i4) data->tagSelected = nullptr;
}

}  // namespace

int i4corrupt(INDEX4* i4, long location) {
  return error4describe(i4->c4, E4_INDEX, location, i4->fileName, nullptr, nullptr);
}

void i4versionBump(INDEX4* i4) {
  i4->dirTag.header.version = i4->versionRead + 1;
  i4->changed = 1;
}

void i4cursorsRelease(INDEX4* i4) {
  t4cursorRelease(&i4->dirTag);
  for (TAG4* t = i4->tags; t; t = t->next) t4cursorRelease(t);
}

unsigned long i4recCount(INDEX4* i4) {
  if (!i4->data) return 0;
  const long n = d4recCount(i4->data);
  return n > 0 ? static_cast<unsigned long>(n) : 0;
}

// Allocates an index for fullName with its cache; the file is not opened yet.
INDEX4* i4alloc(CODE4* c4, DATA4* data, const char* fullName) {
  auto* i4 = new (std::nothrow) INDEX4();
  if (!i4) {
    error4(c4, E4_MEMORY, L4_I4OPEN);
    return nullptr;
  }
  i4->c4 = c4;
  i4->data = data;
  i4->nodeSize = kCdx4Block;
  i4->multiplier = 1;
  i4->dirTag.index = i4;
  i4->fileName = strdup(fullName);
  i4->nodeImage = static_cast<uint8_t*>(std::malloc(32768));
  if (!i4->fileName || !i4->nodeImage || i4cacheInit(i4) != 0) {
    if (c4->errorCode >= 0) error4(c4, E4_MEMORY, L4_I4OPEN);
    freeIndex(i4);
    return nullptr;
  }
  return i4;
}

void i4free(INDEX4* i4) { freeIndex(i4); }

void i4discard(INDEX4* i4) {
  // Closed even though an error is pending; the error stays as it was.
  {
    ERROR4SUSPEND suspend(i4->c4);
    file4close(&i4->file);
  }
  freeIndex(i4);
}

// Reads the headers and the directory of an open file; with data, parses every tag's expressions.
int i4readAll(INDEX4* i4, DATA4* data) {
  CODE4* c4 = i4->c4;
  const uint64_t len = file4len(&i4->file);
  if ((len >> 32) == 0xFFFFFFFFULL) return c4->errorCode < 0 ? c4->errorCode : error4(c4, E4_LEN, L4_I4OPEN);
  i4->fileLen = len;
  if (len < kCdx4HeaderSize) return i4corrupt(i4, L4_I4OPEN);
  uint8_t image[kCdx4HeaderSize];
  int rc = file4readAll(&i4->file, 0, image, sizeof image);
  if (rc != 0) return rc < 0 ? rc : i4corrupt(i4, L4_I4OPEN);
  CDX4HEADER& h = i4->dirTag.header;
  if (cdx4headerDecode(&h, image) != 0 || h.typeCode < 32) return i4corrupt(i4, L4_I4OPEN);
  if (h.extMagic == kCdx4ExtMagic) {
    i4->nodeSize = h.blockSize;
    i4->multiplier = h.multiplier;
  }
  i4->eof = roundUp(len, kCdx4Block);
  i4->versionRead = i4->versionWritten = h.version;
  if (h.typeCode < kCdx4TypeCompound) {
    // A single-tag file: the header at 0 is the tag.
    i4->singleTag = 1;
    TAG4* t = tagAppend(i4);
    if (!t) return error4(c4, E4_MEMORY, L4_I4OPEN);
    t->header = h;
    const std::string base = baseName(i4->fileName);
    setAlias(t, base.c_str(), base.size());
    if ((rc = t4initGeometry(t, i4)) < 0) return rc;
    if ((rc = t4initGeometry(&i4->dirTag, i4)) < 0) return rc;
  } else if ((rc = readDirectory(i4)) < 0) {
    return rc;
  }
  if (!data) return 0;
  for (TAG4* t = i4->tags; t; t = t->next) {
    if ((rc = t4initExpressions(t, data, L4_I4OPEN)) < 0) return rc;
    t->unique = t4uniqueDefault(t, c4);
  }
  return 0;
}

// The full name of an index of data: the production index for a null name.
int i4fullName(DATA4* data, const char* name, char* out, int size, long location) {
  CODE4* c4 = data->c4;
  if (!name) {
    std::snprintf(out, size, "%s", data->dataFile->name);
    if (u4nameExt(out, size, "cdx", 1) != 0)
      return error4describe(c4, E4_PARM, location, data->dataFile->name, "file name too long", nullptr);
    return 0;
  }
  if (u4nameCurrent(out, size, name) != 0 || u4nameExt(out, size, "cdx", 0) != 0)
    return error4describe(c4, E4_PARM, location, name, "file name too long", nullptr);
  return 0;
}

INDEX4* i4findOpen(DATA4* data, const char* fullName) {
  for (INDEX4* i = data->indexes; i; i = i->next)
    if (std::strcmp(i->fileName, fullName) == 0) return i;
  return nullptr;
}

void i4linkToData(INDEX4* i4, DATA4* data) {
  INDEX4** link = &data->indexes;
  while (*link) link = &(*link)->next;
  *link = i4;
  i4->next = nullptr;
}

INDEX4* i4open(DATA4* data, const char* fileName) {
  if (d4check(data, L4_I4OPEN) != 0) return nullptr;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return nullptr;
  char full[260];
  if (i4fullName(data, fileName, full, sizeof full, L4_I4OPEN) != 0) return nullptr;
  if (i4findOpen(data, full)) {
    error4describe(c4, E4_NAME_NOT_FOUND, L4_DESC_INDEX_OPEN, full, nullptr, nullptr);
    return nullptr;
  }
  INDEX4* i4 = i4alloc(c4, data, full);
  if (!i4) return nullptr;
  const unsigned char savedMode = c4->accessMode;
  c4->accessMode = static_cast<unsigned char>(data->dataFile->accessMode);
  int rc = file4open(&i4->file, c4, full, 1);
  c4->accessMode = savedMode;
  if (rc == 0) rc = i4readAll(i4, data);
  if (rc != 0) {
    i4discard(i4);
    return nullptr;
  }
  i4->isProduction = fileName == nullptr;
  i4linkToData(i4, data);
  return i4;
}

namespace {

// Without a data handle nothing says what type a tag's keys are, and so which byte pads their
// trailing bytes (a blank for characters, a zero for numbers and dates), nor whether an integer tag
// holds 4-byte or 8-byte keys. The table beside the index tells it: opened read-only for the
// moment, its fields type the expressions, which are parsed for their key facts and freed again.
// Without such a table (or when it cannot be read) the tags keep the blank pad.
void keyFactsFromTable(INDEX4* i4) {
  CODE4* c4 = i4->c4;
  char name[260];
  std::snprintf(name, sizeof name, "%s", i4->fileName);
  if (u4nameExt(name, sizeof name, "dbf", 1) != 0 || !veld::platform::Env::current()->exists(name)) return;
  const int autoOpen = c4->autoOpen, errOpen = c4->errOpen, readOnly = c4->readOnly;
  const unsigned char accessMode = c4->accessMode;
  c4->autoOpen = 0;
  c4->errOpen = 0;
  c4->readOnly = 1;
  c4->accessMode = OPEN4_DENY_NONE;
  DATA4* data = d4open(c4, name);
  c4->autoOpen = autoOpen;
  c4->errOpen = errOpen;
  c4->readOnly = readOnly;
  c4->accessMode = accessMode;
  if (data) {
    for (TAG4* t = i4->tags; t; t = t->next) {
      const EXPR4KEYINFO keyInfo = t->keyInfo;
      const CDX4GEOM geom = t->geom;
      if (t4initExpressions(t, data, L4_I4OPEN) < 0) {
        t->keyInfo = keyInfo;
        t->geom = geom;
        error4set(c4, 0);
      }
      if (t->expr) expr4free(t->expr);
      if (t->filter) expr4free(t->filter);
      t->expr = t->filter = nullptr;
    }
    d4close(data);
  }
  error4set(c4, 0);
}

}  // namespace

INDEX4* i4openFile(CODE4* c4, const char* fileName) {
  if (!c4 || !fileName) {
    error4(c4, E4_PARM_NULL, L4_I4OPEN);
    return nullptr;
  }
  if (c4->errorCode < 0) return nullptr;
  INDEX4* i4 = i4alloc(c4, nullptr, fileName);
  if (!i4) return nullptr;
  int rc = file4open(&i4->file, c4, fileName, 1);
  if (rc == 0) rc = i4readAll(i4, nullptr);
  if (rc != 0) {
    i4discard(i4);
    return nullptr;
  }
  keyFactsFromTable(i4);
  return i4;
}

int i4flush(INDEX4* i4) {
  if (!i4) return E4_PARM_NULL;
  if (i4->file.isReadOnly) return 0;
  int rc = i4settle(i4);
  if (rc == 0) rc = i4nodesWrite(i4);
  if (rc == 0) rc = writeStarts(i4);
  if (rc == 0) i4->changed = 0;
  return rc;
}

int i4closeLow(INDEX4* i4) {
  if (!i4) return 0;
  // Close even after an error: write what can be written, keep the first failure.
  ERROR4SUSPEND suspend(i4->c4, ERROR4SUSPEND::keepFirstError);
  int rc = i4->file.handle ? i4flush(i4) : 0;
  if (i4->locked) file4unlock(&i4->file, kIndexLockPos, 1);
  const int crc = file4close(&i4->file);
  if (rc == 0) rc = crc;
  unlinkFromData(i4);
  freeIndex(i4);
  return suspend.saved() < 0 ? suspend.saved() : rc;
}

int i4close(INDEX4* i4) {
  if (!i4) return error4(nullptr, E4_PARM_NULL, L4_I4CLOSE);
  if (i4->isProduction)
    return error4describe(i4->c4, E4_NOT_SUPPORTED, L4_DESC_PRODUCTION_CLOSE, i4->fileName, nullptr, nullptr);
  return i4closeLow(i4);
}

int i4lock(INDEX4* i4) {
  if (i4->locked) return 0;
  const int rc = file4lock(&i4->file, kIndexLockPos, 1);
  if (rc != 0) return rc;
  const int vrc = i4versionCheck(i4);
  if (vrc < 0) {
    file4unlock(&i4->file, kIndexLockPos, 1);
    return vrc;
  }
  i4->locked = 1;
  return 0;
}

int i4unlock(INDEX4* i4) {
  if (!i4->locked) return 0;
  // Nobody else reads an exclusively opened index: its changed nodes wait for a flush or the close.
  int rc = i4->file.accessMode == OPEN4_DENY_RW ? 0 : i4flush(i4);
  const int urc = file4unlock(&i4->file, kIndexLockPos, 1);
  if (rc == 0) rc = urc;
  i4->locked = 0;
  return rc;
}

int i4versionCheck(INDEX4* i4) {
  if (i4->locked || i4->file.accessMode == OPEN4_DENY_RW) return 0;
  uint8_t start[16];
  int rc = file4readAll(&i4->file, 0, start, sizeof start);
  if (rc != 0) return rc < 0 ? rc : i4corrupt(i4, L4_I4VERSIONCHECK);
  const uint32_t version = cdx4get32be(start + 8);
  if (version == i4->versionRead) return 0;
  // Another handle changed the file: every cached node may be stale.
  i4cursorsRelease(i4);
  i4nodesDrop(i4);
  CDX4HEADER& dir = i4->dirTag.header;
  dir.root = cdx4get32(start);
  dir.freeList = cdx4get32(start + 4);
  dir.version = version;
  const uint64_t len = file4len(&i4->file);
  if ((len >> 32) == 0xFFFFFFFFULL) return i4->c4->errorCode < 0 ? i4->c4->errorCode : -1;
  i4->fileLen = len;
  i4->eof = roundUp(len, kCdx4Block);
  for (TAG4* t = i4->tags; t; t = t->next) {
    uint8_t root[4];
    if (i4->singleTag) {
      std::memcpy(root, start, 4);
    } else if ((rc = file4readAll(&i4->file, t->headerPos, root, 4)) != 0) {
      return rc < 0 ? rc : i4corrupt(i4, L4_I4VERSIONCHECK);
    }
    t->header.root = cdx4get32(root);
    if (i4nodePos(i4, t->header.root) == 0) return i4corrupt(i4, L4_I4VERSIONCHECK);
  }
  i4->versionRead = i4->versionWritten = version;
  return 0;
}

TAG4* i4tag(INDEX4* i4, const char* name) {
  if (!i4 || !name) return nullptr;
  char want[kCdx4TagNameMax + 1];
  size_t n = 0;
  for (; name[n] && n < kCdx4TagNameMax; ++n) want[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
  want[n] = 0;
  for (TAG4* t = i4->tags; t; t = t->next)
    if (std::strcmp(t->alias, want) == 0) return t;
  return nullptr;
}

const char* i4fileName(const INDEX4* i4) { return i4 ? i4->fileName : nullptr; }
