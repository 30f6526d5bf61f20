// Index creation and rebuild: i4create (tag definitions checked and turned into headers), i4reindex
// (every tree rebuilt bottom-up from sorted keys: one sequential pass over the data file per tag,
// the sort spilling to a temporary file when memory runs out), d4reindex, and the progress
// fraction and counter of the context.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/code4/error4suspend.h"
#include "engine/index4/d4keys.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/index4/index4.h"
#include "engine/index4/index4low.h"
#include "engine/index4/sort4.h"

namespace {

// Size in bytes of the sequential read buffer; when its allocation fails, the reader is set up
// with size 0 instead.
constexpr unsigned kSeqBuffer = 65536;

// Reads every record in order and puts the keys of those passing the filter into the sort. The
// keys are built from each record where it lies in the read buffer (the handle's record buffer
// points there meanwhile); the last record ends in the handle's own buffer, as a plain read leaves it.
int supplyKeys(TAG4* t, DATA4* data, SORT4* sort, unsigned long count) {
  DATA4FILE* dfile = data->dataFile;
  CODE4* c4 = data->c4;
  char* buffer = static_cast<char*>(std::malloc(kSeqBuffer));
  FILE4SEQ_READ reader{};
  int rc = file4seqReadInit(&reader, &dfile->file, dfile->headerLen, buffer, buffer ? kSeqBuffer : 0);
  // The handle's own record buffer is kept so that it can be restored. Each pass of the loop puts
  // it back before the read, because the previous pass left data->record pointing into the read
  // buffer.
  char* const own = data->record;
  for (unsigned long rec = 1; rc == 0 && rec <= count; ++rec) {
    data->record = own;
    const char* at = nullptr;
    if ((rc = file4seqReadNext(&reader, own, dfile->recLen, &at)) != 0) break;
    data->record = const_cast<char*>(at);  // read only while the keys are built
    data->recNo = static_cast<long>(rec);
    const uint8_t* key = nullptr;
    // A negative result is an error. Zero means the record yields no key, for example when the
    // filter rejects it, and the record is skipped. A positive result leaves the key in key.
    const int has = t4recordKey(t, &key);
    if (has < 0) {
      rc = has;
      break;
    }
    if (has) {
      // Only a negative result breaks here. A positive one also ends the loop through its rc == 0
      // test, and that value is returned.
      if ((rc = sort4put(sort, static_cast<long>(rec), key, nullptr)) < 0) break;
      // Counted once per key put into the sort and again per key written in writeKeys; i4reindex
      // sets the counter back to 0 after each tag.
      c4->progressCount.fetch_add(1);
    }
  }
  // The copy has to come before the buffer is freed below, since at that point data->record may
  // still point into it.
  if (data->record != own) std::memcpy(own, data->record, dfile->recLen);
  data->record = own;
  file4seqReadInitDo(&reader);
  std::free(buffer);
  return rc;
}

// Packs the sorted keys into the tree, applying the tag's unique rule to equal neighbours.
int writeKeys(TAG4* t, SORT4* sort, I4BUILD* build) {
  CODE4* c4 = t->index->c4;
  const unsigned kl = t->geom.keyLen;
  // The duplicate check applies only to tags whose header carries the unique or candidate flag.
  const bool unique = (t->header.typeCode & (kCdx4TypeUnique | kCdx4TypeCandidate)) != 0;
  bool havePrev = false;
  for (;;) {
    long rec = 0;
    void* key = nullptr;
    int rc = sort4get(sort, &rec, &key, nullptr);
    if (rc < 0) return rc;
    // A result of 1 means the sort has no keys left.
    if (rc == 1) return 0;
    // The sort hands keys out in order, so equal keys arrive next to each other and a comparison
    // with the previous key, kept in keyBuf, is enough. For example, with keys A, A, B and
    // R4_UNIQUE_CONTINUE, the second A is neither added nor counted, and B goes in. Any other
    // setting not listed returns R4_UNIQUE, which i4create stores as the error code.
    if (unique && havePrev && std::memcmp(t->keyBuf, key, kl) == 0) {
      switch (t->unique) {
        case E4_UNIQUE:
        case E4_CANDIDATE:
          return error4describe(c4, E4_UNIQUE, L4_DESC_TAG_CREATE, t->alias, nullptr, nullptr);
        case R4_UNIQUE_CONTINUE: continue;
        default: return R4_UNIQUE;
      }
    }
    std::memcpy(t->keyBuf, key, kl);
    havePrev = true;
    if ((rc = i4buildAdd(build, static_cast<const uint8_t*>(key), static_cast<uint32_t>(rec))) < 0) return rc;
    c4->progressCount.fetch_add(1);
  }
}

// One sort serves every tag; sort4reset adapts it to this tag's key length. The steps run strictly
// in order (supply, switch the sort to output, start the build with the record count as its pack
// count, write, finish), and each one runs only if all before it succeeded.
int buildTag(INDEX4* i4, TAG4* t, SORT4* sort, unsigned long count) {
  int rc = sort4reset(sort, t->geom.keyLen, 0);
  if (rc < 0) return rc;
  I4BUILD* build = nullptr;
  rc = supplyKeys(t, i4->data, sort, count);
  if (rc == 0) rc = sort4getInit(sort);
  if (rc == 0) rc = i4buildStart(i4, t, count, &build);
  if (rc == 0) rc = writeKeys(t, sort, build);
  uint32_t root = 0;
  if (rc == 0) rc = i4buildFinish(build, &root);
  if (rc == 0) {
    t->header.root = root;
    // The new root is stored in the header here, and writeHeaders writes it out.
    t->rootChanged = 0;
  }
  i4buildFree(build);
  return rc;
}

// The directory: tag names padded to 10 blanks, each with its header offset, in name order.
int buildDirectory(INDEX4* i4) {
  CODE4* c4 = i4->c4;
  TAG4* dir = &i4->dirTag;
  SORT4 sort;
  int rc = sort4init(&sort, c4, kCdx4DirKeyLen, 0);
  if (rc < 0) return rc;
  for (TAG4* t = i4->tags; t && rc == 0; t = t->next) {
    char key[kCdx4DirKeyLen];
    std::memset(key, ' ', sizeof key);
    std::memcpy(key, t->alias, std::strlen(t->alias));
    rc = sort4put(&sort, static_cast<long>(t->headerPos / i4->multiplier), key, nullptr);
  }
  I4BUILD* build = nullptr;
  if (rc == 0) rc = sort4getInit(&sort);
  if (rc == 0) rc = i4buildStart(i4, dir, static_cast<unsigned long>(i4->numTags) * kCdx4HeaderSize, &build);
  while (rc == 0) {
    long rec = 0;
    void* key = nullptr;
    rc = sort4get(&sort, &rec, &key, nullptr);
    if (rc != 0) break;
    rc = i4buildAdd(build, static_cast<const uint8_t*>(key), static_cast<uint32_t>(rec));
  }
  // A result of 1 only means the sort ran dry, so it counts as success.
  if (rc == 1) rc = 0;
  uint32_t root = 0;
  if (rc == 0) rc = i4buildFinish(build, &root);
  if (rc == 0) dir->header.root = root;
  i4buildFree(build);
  const int frc = sort4free(&sort);
  // A build error takes precedence over an error from freeing the sort.
  return rc != 0 ? rc : frc;
}

// The directory header goes to offset 0 only for a multi-tag index. Each tag header, stamped with
// the directory's version, goes to its headerPos. The file is then cut or extended to i4->eof, and
// only after all writes succeed is the index marked as in step with the file.
int writeHeaders(INDEX4* i4) {
  uint8_t image[kCdx4HeaderSize];
  CDX4HEADER& dir = i4->dirTag.header;
  int rc = 0;
  if (!i4->singleTag) {
    cdx4headerEncode(&dir, image);
    rc = file4write(&i4->file, 0, image, sizeof image);
  }
  for (TAG4* t = i4->tags; t && rc == 0; t = t->next) {
    t->header.version = dir.version;
    cdx4headerEncode(&t->header, image);
    rc = file4write(&i4->file, t->headerPos, image, sizeof image);
  }
  if (rc == 0) rc = file4lenSet(&i4->file, i4->eof);
  if (rc == 0) {
    i4->fileLen = i4->eof;
    i4->versionRead = i4->versionWritten = dir.version;
    i4->headerChanged = 0;
    i4->changed = 0;
  }
  return rc;
}

void progressSet(CODE4* c4, double value) { c4->progress = value; }

// Locks the whole data file for a build; *took tells whether the lock was taken here.
int lockData(DATA4* data, bool* took) {
  DATA4FILE* dfile = data->dataFile;
  *took = false;
  // A lock already held by this handle is left alone. took stays false, so unlockData will not
  // release the caller's lock.
  if (dfile->fileLockHolder == data) return 0;
  const int rc = d4lockFile(data);
  // A positive result, meaning the lock was not obtained, is returned with took false.
  if (rc == 0) *took = true;
  return rc;
}

void unlockData(DATA4* data, bool took) {
  if (!took) return;
  DATA4FILE* dfile = data->dataFile;
  const D4RANGE r = dfile4fileRange(dfile);
  // Released even after a failure: the error stays as it was.
  {
    ERROR4SUSPEND suspend(data->c4);
    file4unlock(&dfile->file, r.pos, r.len);
  }
  dfile->fileLockHolder = nullptr;
}

// One tag definition turned into a TAG4 of the new index.
int defineTag(INDEX4* i4, TAG4* t, const TAG4INFO* info, int k) {
  CODE4* c4 = i4->c4;
  DATA4* data = i4->data;
  size_t n = 0;
  for (; info->name[n] && n < kCdx4TagNameMax; ++n)
    t->alias[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(info->name[n])));
  t->alias[n] = 0;
  uint8_t type = kCdx4TypeTag;
  switch (info->unique) {
    case 0: break;
    case R4_UNIQUE:
    case R4_UNIQUE_CONTINUE:
    case E4_UNIQUE: type |= kCdx4TypeUnique; break;
    // Both 15 and E4_CANDIDATE give the candidate flag, while R4_UNIQUE, R4_UNIQUE_CONTINUE and
    // E4_UNIQUE give the unique flag.
    case 15:
    case E4_CANDIDATE: type |= kCdx4TypeCandidate; break;
    default: return error4describe(c4, E4_TAG_INFO, L4_I4CREATE, t->alias, "invalid unique setting", nullptr);
  }
  // Only 0 and 10 are accepted, and 10 makes the tag descending in cdx4headerInitTag.
  if (info->descending != 0 && info->descending != 10)
    return error4describe(c4, E4_TAG_INFO, L4_I4CREATE, t->alias, "invalid descending setting", nullptr);
  if (!info->expression || !*info->expression)
    return error4describe(c4, E4_TAG_INFO, L4_I4CREATE, t->alias, "no key expression", nullptr);
  const bool hasFilter = info->filter && *info->filter;
  // Each text may hold at most 254 characters. A 254-character expression gives 255 < 256 and
  // passes, while 255 characters give 256 and are rejected.
  if (std::strlen(info->expression) + 1 >= 256 || (hasFilter && std::strlen(info->filter) + 1 >= 256))
    return error4describe(c4, E4_TAG_INFO, L4_DESC_EXPR_LENGTH, t->alias, nullptr, nullptr);
  t->headerPos = static_cast<uint32_t>(kCdx4HeaderSize * k);
  EXPR4* expr = nullptr;
  int rc = expr4parseLow(data, info->expression, t, &expr);
  // A parse that returns no expression without raising an error is reported as E4_TAG_INFO.
  if (rc < 0 || !expr) return rc < 0 ? rc : error4(c4, E4_TAG_INFO, L4_I4CREATE);
  t->expr = expr;
  if ((rc = expr4keyInfo(expr, &t->keyInfo)) < 0) return rc;
  if (expr->nullable) type |= kCdx4TypeNullByte;
  if (hasFilter) {
    EXPR4* filter = nullptr;
    rc = expr4parseLow(data, info->filter, t, &filter);
    if (rc < 0 || !filter) return rc < 0 ? rc : error4(c4, E4_TAG_INFO, L4_I4CREATE);
    t->filter = filter;
    if (expr4type(filter) != 'L')
      return error4describe(c4, E4_CREATE, L4_I4CREATE, "filter is not logical", t->alias, nullptr);
    type |= kCdx4TypeFilter;
  }
  if (cdx4headerInitTag(&t->header, info->expression, hasFilter ? info->filter : nullptr,
                        static_cast<uint16_t>(t->keyInfo.keyLen), type, info->descending == 10) != 0)
    return error4describe(c4, E4_TAG_INFO, L4_I4CREATE, t->alias, nullptr, nullptr);
  t->header.root = 0;
  if ((rc = t4initGeometry(t, i4)) < 0) return rc;
  t->geom.pad = t->keyInfo.pad;
  // Trailing compression is switched off only for filtered tags on a data file with compatibility
  // 26.
  t->geom.noTrail = hasFilter && data->dataFile->compatibility == 26;
  t->unique = info->unique;
  return 0;
}

}  // namespace

int i4reindex(INDEX4* i4) {
  if (!i4) return error4(nullptr, E4_PARM_NULL, L4_I4REINDEX);
  CODE4* c4 = i4->c4;
  // With an error already pending, nothing is done.
  if (c4->errorCode < 0) return -1;
  DATA4* data = i4->data;
  if (!data) return error4(c4, E4_PARM, L4_I4REINDEX);
  bool took = false;
  int rc = lockData(data, &took);
  if (rc != 0) return rc;
  rc = d4updateRecord(data, 0);
  // If this fails, the lock taken here is released before returning, and nothing in the index has
  // been touched yet.
  if (rc != 0) {
    unlockData(data, took);
    return rc;
  }
  c4->buildInProgress = 1;
  // At least 1, so the progress fractions never divide by zero. With 4 tags, progress starts at
  // 0.025 / 4 = 0.00625 and rises to 0.2375, 0.475, 0.7125 and 0.95 as each tag finishes.
  const int tags = i4->numTags > 0 ? i4->numTags : 1;
  progressSet(c4, 0.025 / tags);
  // Cursors and cached nodes go first, because the rebuild rewrites the node space they refer to.
  i4cursorsRelease(i4);
  i4nodesDrop(i4);
  for (TAG4* t = i4->tags; t; t = t->next) t4pendingDrop(t);  // the build reads every record
  for (TAG4* t = i4->tags; t && rc == 0; t = t->next) {
    // Expressions are bound to this data handle before the key pass evaluates them.
    if (t->expr) rc = expr4context(t->expr, data);
    if (rc == 0 && t->filter) rc = expr4context(t->filter, data);
  }
  CDX4HEADER& dir = i4->dirTag.header;
  dir.version = i4->versionRead + 1;
  // Every old node is dropped by the rebuild, so the free list starts empty.
  dir.freeList = 0;
  // eof restarts right after the header blocks, one per tag plus the directory's. Three tags, for
  // instance, reserve 4 × kCdx4HeaderSize. writeHeaders later sets the file length to whatever eof
  // then holds.
  i4->eof = static_cast<uint64_t>(kCdx4HeaderSize) * (i4->singleTag ? 1 : i4->numTags + 1);
  if (rc == 0 && !i4->singleTag) rc = buildDirectory(i4);
  // A count that is not positive is passed on as 0.
  const long count = d4recCount(data);
  if (rc == 0 && i4->tags) {
    // One sort for every tag: its memory is taken once and reused.
    I4SAVEDRECORD saved(data);
    SORT4 sort;
    // The sort is sized for the first tag; buildTag resets it for each tag in turn.
    rc = sort4init(&sort, c4, i4->tags->geom.keyLen, 0);
    int done = 0;
    for (TAG4* t = i4->tags; t && rc == 0; t = t->next) {
      rc = buildTag(i4, t, &sort, count > 0 ? static_cast<unsigned long>(count) : 0);
      c4->progressCount.store(0);
      progressSet(c4, 0.95 * ++done / tags);
    }
    const int frc = sort4free(&sort);
    if (rc == 0) rc = frc;
  }
  if (i4->singleTag && rc == 0) {
    // In a single-tag file the tag's root also serves as the directory's root.
    dir.root = i4->tags->header.root;
    i4->tags->header.version = dir.version;
  }
  if (rc == 0) rc = writeHeaders(i4);
  progressSet(c4, 0.955);
  progressSet(c4, 0.975);
  if (rc == 0) {
    for (int k = 0; k < tags; ++k) progressSet(c4, 0.975 + 0.025 * (k + 1) / tags);
  }
  // Progress ends at 1.0 and the build flag is cleared whether the build succeeded or failed.
  progressSet(c4, 1.0);
  c4->buildInProgress = 0;
  unlockData(data, took);
  return rc;
}

INDEX4* i4create(DATA4* data, const char* fileName, const TAG4INFO* tags) {
  if (d4check(data, L4_I4CREATE) != 0) return nullptr;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return nullptr;
  if (!tags) {
    error4(c4, E4_PARM_NULL, L4_I4CREATE);
    return nullptr;
  }
  DATA4FILE* dfile = data->dataFile;
  char full[260];
  if (i4fullName(data, fileName, full, sizeof full, L4_I4CREATE) != 0) return nullptr;
  // Without a file name the index is the production index, which requires the data file to be
  // opened deny-read-write unless the compatibility is kCompatVfp.
  if (!fileName && dfile->compatibility != kCompatVfp && dfile->accessMode != OPEN4_DENY_RW) {
    error4describe(c4, E4_INDEX_CREATE_ACCESS, L4_DESC_INDEX_CREATE_ACCESS, full, nullptr, nullptr);
    return nullptr;
  }
  // A name that is already open among the handle's indexes is refused.
  if (i4findOpen(data, full)) {
    error4describe(c4, E4_NAME_NOT_FOUND, L4_DESC_INDEX_OPEN, full, nullptr, nullptr);
    return nullptr;
  }
  bool took = false;
  int rc = lockData(data, &took);
  if (rc != 0) {
    // A negative result has already been reported, so only a positive one is described here.
    if (rc > 0) error4describe(c4, E4_LOCK, L4_DESC_DATA_LOCK, full, nullptr, nullptr);
    return nullptr;
  }
  INDEX4* i4 = i4alloc(c4, data, full);
  if (!i4) {
    unlockData(data, took);
    return nullptr;
  }
  const unsigned char savedMode = c4->accessMode;
  // The index file is created with the data file's access mode, and the context's own mode is put
  // back right after.
  c4->accessMode = static_cast<unsigned char>(dfile->accessMode);
  rc = file4create(&i4->file, c4, full, 1);
  c4->accessMode = savedMode;
  if (rc != 0) {
    if (rc > 0) c4->errorCode = rc;
    i4free(i4);
    unlockData(data, took);
    return nullptr;
  }
  cdx4headerInitDirectory(&i4->dirTag.header);
  t4initGeometry(&i4->dirTag, i4);
  int k = 0;
  // The definition list ends at the first entry with no name.
  for (const TAG4INFO* info = tags; rc == 0 && info->name; ++info) {
    // The tag is linked and counted before defineTag runs, so a tag that fails is still part of
    // the index that the error path discards.
    TAG4* t = static_cast<TAG4*>(std::calloc(1, sizeof(TAG4)));
    if (!t) {
      rc = error4(c4, E4_MEMORY, L4_I4CREATE);
      break;
    }
    TAG4** link = &i4->tags;
    while (*link) link = &(*link)->next;
    *link = t;
    i4->numTags++;
    t->index = i4;
    rc = defineTag(i4, t, info, ++k);
  }
  // i4reindex builds every tree and writes all headers, directory included.
  if (rc == 0) rc = i4reindex(i4);
  if (rc != 0) {
    if (rc == R4_UNIQUE) c4->errorCode = R4_UNIQUE;
    else if (rc == R4_LOCKED) error4describe(c4, E4_LOCK, L4_DESC_DATA_LOCK, full, nullptr, nullptr);
    // A partly written index is no index: it is removed so that it is not opened later.
    i4->file.isTemp = 1;
    i4discard(i4);
    unlockData(data, took);
    return nullptr;
  }
  i4->isProduction = fileName == nullptr;
  i4linkToData(i4, data);
  if (i4->isProduction) {
    dfile->tableFlags |= kTableFlagIndex;
    // Byte 28 of the data file header takes the table flags, both in the cached header and on
    // disk.
    dfile->header[28] = dfile->tableFlags;
    rc = file4write(&dfile->file, 28, &dfile->tableFlags, 1);
  }
  unlockData(data, took);
  return rc == 0 ? i4 : nullptr;
}

int d4reindex(DATA4* data) {
  if (int rc = d4check(data, L4_D4REINDEX)) return rc;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return -1;
  int rc = d4updateRecord(data, 0);
  if (rc != 0) return rc;
  if (data->readOnly)
    return error4describe(c4, E4_WRITE, L4_DESC_WRITE_READ_ONLY, data->alias, nullptr, nullptr);
  // Indexes are rebuilt one after another, stopping at the first failure.
  for (INDEX4* i4 = data->indexes; i4 && rc == 0; i4 = i4->next) rc = i4reindex(i4);
  c4->buildInProgress = 0;
  return rc;
}
