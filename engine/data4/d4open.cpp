// d4open: finds or opens the shared data file with every check of its header and descriptor area
// (bounded by the file's length, so a damaged file is refused before anything is sized from it),
// opens its memo file, then builds a handle: fields, record buffers, alias, production index.
#include <cstdlib>
#include <cstring>

#include "engine/code4/error4suspend.h"
#include "engine/index4/d4keys.h"
#include "engine/data4/data4bytes.h"
#include "engine/data4/data4desc.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

namespace {

constexpr int kOptimizeDbf = 1;
constexpr int kOptimizeOther = 3;

// Restrictiveness of a share mode: deny none < deny write < exclusive.
int shareRank(int mode) { return mode == OPEN4_DENY_RW ? 2 : mode == OPEN4_DENY_WRITE ? 1 : 0; }

int corrupt(DATA4FILE* dfile, long location) {
  return error4describe(dfile->c4, E4_DATA, location, dfile->name, nullptr, nullptr);
}

// Reads and checks the header and the descriptor area; fills the header values of dfile.
int readStructure(DATA4FILE* dfile) {
  CODE4* c4 = dfile->c4;
  const uint64_t fileLen = file4len(&dfile->file);
  if ((fileLen >> 32) == 0xFFFFFFFFULL) return c4->errorCode < 0 ? c4->errorCode : error4(c4, E4_LEN, L4_D4OPEN);
  if (fileLen < kDbfHeaderSize) return corrupt(dfile, L4_DESC_DATA_FILE_SHORT);
  unsigned char* h = dfile->header;
  if (file4readAll(&dfile->file, 0, h, kDbfHeaderSize) != 0) return c4->errorCode < 0 ? c4->errorCode : -1;

  dfile->version = h[0];
  dfile->recLen = x4get16le(h + 10);
  dfile->headerLen = x4get16le(h + 8);
  if (dfile->recLen == 0) return corrupt(dfile, L4_DESC_DATABASE_CORRUPT);
  if (h[0] == 0x31) {
    static const unsigned char kAutoIncMark[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    if (std::memcmp(h + 12, kAutoIncMark, 8) != 0) return corrupt(dfile, L4_DESC_VERSION_UNSUPPORTED);
    dfile->hasAutoIncrement = 1;
    dfile->autoIncrement = x4getDouble(h + 20);
  }
  if (h[0] == 0x30 || h[0] == 0x31)
    dfile->compatibility = kCompatVfp;
  else
    dfile->compatibility = c4->compatibility == kCompatVfp ? 25 : c4->compatibility;
  dfile->tableFlags = h[28];
  dfile->codePage = h[29];

  if (fileLen < dfile->headerLen) return corrupt(dfile, L4_DESC_DATA_FILE_SHORT);
  const uint64_t quotient = (fileLen - dfile->headerLen) / dfile->recLen;
  const uint32_t stored = x4get32le(h + 4);
  const bool denyWrite = dfile->file.accessMode == OPEN4_DENY_RW || dfile->file.accessMode == OPEN4_DENY_WRITE;
  if (stored == 0xFFFFFFFFu || quotient > 0xFFFFFFFFULL || (denyWrite && stored != quotient))
    return corrupt(dfile, L4_DESC_DATABASE_CORRUPT);
  dfile->recCount = stored;
  dfile->recCountKnown = 1;
  dfile->recCountOnDisk = stored;

  // Descriptor area: header length - 32 bytes, at most 65503, all inside the file (checked above).
  const unsigned areaLen = dfile->headerLen > kDbfHeaderSize ? dfile->headerLen - kDbfHeaderSize : 0;
  unsigned char* area = static_cast<unsigned char*>(d4alloc(c4, areaLen + 1, L4_D4OPEN));
  if (!area) return E4_MEMORY;
  dfile->descriptors = area;
  if (areaLen && file4readAll(&dfile->file, kDbfHeaderSize, area, areaLen) != 0) return c4->errorCode < 0 ? c4->errorCode : -1;
  unsigned pos = 0;
  while (pos < areaLen && area[pos] != kDbfTerminator) {
    if (pos + kDbfDescriptorSize > areaLen) return corrupt(dfile, L4_DESC_DATABASE_CORRUPT);
    pos += kDbfDescriptorSize;
  }
  if (pos >= areaLen) return corrupt(dfile, L4_DESC_DATABASE_CORRUPT);
  dfile->numDescriptors = static_cast<int>(pos / kDbfDescriptorSize);

  unsigned long sum = 1;
  bool memoFields = false;
  for (int i = 0; i < dfile->numDescriptors; ++i) {
    D4DESC desc;
    long location = 0;
    const int rc = d4descParse(area + i * kDbfDescriptorSize, dfile4isVfp(dfile), &desc, &location);
    if (rc < 0) {
      const char typeText[2] = {desc.type, 0};
      return error4describe(c4, rc, location, dfile->name, desc.name, typeText);
    }
    sum += desc.len;
    if (d4descIsMemo(desc.type)) memoFields = true;
  }
  if (sum != dfile->recLen) return corrupt(dfile, L4_DESC_DATABASE_CORRUPT);
  // Some writers leave the memo flag off in Visual FoxPro style files that have memo fields: their
  // memo file is opened all the same.
  dfile->hasMemoFile = dfile4isVfp(dfile) ? (dfile->tableFlags & kTableFlagMemo) != 0 || memoFields
                                          : (dfile->version & 0x80) != 0;
  return 0;
}

// Opens (steps 4-9) a data file not yet open in the context.
DATA4FILE* dfile4open(CODE4* c4, const char* fullName, int accessMode) {
  DATA4FILE* dfile = static_cast<DATA4FILE*>(d4alloc(c4, sizeof(DATA4FILE), L4_D4OPEN));
  if (!dfile) return nullptr;
  dfile->structTag = kStructTag;
  dfile->c4 = c4;
  dfile->name = strdup(fullName);
  if (!dfile->name) {
    std::free(dfile);
    error4(c4, E4_MEMORY, L4_D4OPEN);
    return nullptr;
  }
  const unsigned char savedMode = c4->accessMode;
  c4->accessMode = static_cast<unsigned char>(accessMode);
  int rc = file4open(&dfile->file, c4, fullName, 1);
  c4->accessMode = savedMode;
  if (rc == 0) {
    dfile->accessMode = accessMode;
    dfile->readOnly = dfile->file.isReadOnly || c4->readOnly;
    rc = readStructure(dfile);
  }
  if (rc == 0 && dfile->hasMemoFile) rc = memo4fileOpen(dfile, fullName);
  // Memory buffering as the context asks (by default: for files nobody else may write).
  if (rc == 0) rc = file4optimize(&dfile->file, c4->optimize, kOptimizeDbf, 0, 0);
  if (rc == 0 && dfile->hasMemoFile) rc = file4optimize(&dfile->memoFile, c4->optimize, kOptimizeOther, 0, 0);
  if (rc != 0) {
    dfile4close(dfile);
    return nullptr;
  }
  dfile4link(dfile);
  return dfile;
}

// Sets the alias: the file name without path and extension, at most 32 characters.
void aliasFromName(DATA4* data) {
  const char* name = data->dataFile->name;
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  size_t n = 0;
  while (base[n] && base[n] != '.' && n < sizeof data->alias - 1) ++n;
  std::memcpy(data->alias, base, n);
  data->alias[n] = 0;
}

// Builds a handle on an open data file (steps 10-11 without the production index).
DATA4* d4openHandle(DATA4FILE* dfile) {
  CODE4* c4 = dfile->c4;
  DATA4* data = new (std::nothrow) DATA4{};
  if (!data) {
    error4(c4, E4_MEMORY, L4_D4OPEN);
    return nullptr;
  }
  data->structTag = kStructTag;
  data->c4 = c4;
  data->dataFile = dfile;
  data->recNo = -1;
  data->readOnly = dfile->readOnly;
  aliasFromName(data);
  const size_t bufLen = dfile->recLen + 1;
  data->record = static_cast<char*>(d4alloc(c4, bufLen, L4_D4OPEN));
  data->recordOld = static_cast<char*>(d4alloc(c4, bufLen, L4_D4OPEN));
  data->recordBlank = static_cast<char*>(d4alloc(c4, bufLen, L4_D4OPEN));
  if (!data->record || !data->recordOld || !data->recordBlank || d4fieldsBuild(data) != 0) {
    d4freeHandle(data);
    return nullptr;
  }
  data->recordBlank[0] = ' ';
  for (int i = 0; i < data->numFields; ++i) f4blankInto(&data->fields[i], data->recordBlank);
  if (data->nullFlags) f4blankInto(data->nullFlags, data->recordBlank);
  d4blankBuffer(data);
  ++dfile->userCount;
  d4link(data);
  return data;
}

}  // namespace

DATA4* d4openLow(CODE4* c4, const char* name, int accessMode, int autoOpen) {
  if (code4check(c4, L4_D4OPEN) < 0 || c4->errorCode < 0) return nullptr;
  d4registerHooks();
  if (c4->log) code4logTrigger(c4);
  if (c4->errorCode < 0) return nullptr;
  if (c4->compatibility != 25 && c4->compatibility != 26 && c4->compatibility != kCompatVfp) {
    error4describe(c4, E4_OPEN, L4_D4OPEN, name, "compatibility setting not 25, 26 or 30", nullptr);
    return nullptr;
  }
  char fullName[260];
  if (d4fullName(c4, fullName, sizeof fullName, name, "dbf", L4_D4OPEN) < 0) return nullptr;
  DATA4FILE* dfile = dfile4find(c4, fullName);
  if (dfile) {
    if (c4->singleOpen) {
      error4describe(c4, E4_INSTANCE, L4_D4OPEN, fullName, nullptr, nullptr);
      return nullptr;
    }
    if (shareRank(accessMode) > shareRank(dfile->accessMode)) {
      error4describe(c4, E4_INSTANCE, L4_DESC_MORE_RESTRICTIVE_ACCESS, fullName, nullptr, nullptr);
      return nullptr;
    }
  } else {
    dfile = dfile4open(c4, fullName, accessMode);
    if (!dfile) return nullptr;
  }
  DATA4* data = d4openHandle(dfile);
  if (!data) {
    if (dfile->userCount == 0) dfile4close(dfile);
    return nullptr;
  }
  if ((dfile->tableFlags & kTableFlagIndex) && autoOpen) {
    if (d4openProductionIndex(data) != 0) {
      if (!c4->errOpen)
        c4->errorCode = R4_NO_OPEN;
      else if (c4->errorCode >= 0)
        error4describe(c4, E4_OPEN, L4_D4OPEN, fullName, nullptr, nullptr);
      ERROR4SUSPEND suspend(c4);
      d4close(data);
      return nullptr;
    }
  }
  return data;
}

DATA4* d4open(CODE4* c4, const char* name) {
  if (!c4 || !name) {
    error4(c4, E4_PARM_NULL, L4_D4OPEN);
    return nullptr;
  }
  return d4openLow(c4, name, c4->accessMode, c4->autoOpen);
}
