// Field handles of an open table, built from the data file's checked descriptors: offsets, lengths,
// binary and memo markers, null bits in _NullFlags, the auto-increment field and the memo states.
#include <cstring>
#include <strings.h>

#include "engine/data4/data4bytes.h"
#include "engine/data4/data4desc.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

namespace {

void fillField(FIELD4* f, const D4DESC& desc, unsigned offset, DATA4* data) {
  f->structTag = kStructTag;
  std::memcpy(f->name, desc.name, sizeof f->name);
  f->type = desc.type;
  f->len = static_cast<unsigned short>(desc.len);
  f->dec = static_cast<unsigned short>(desc.dec);
  f->offset = offset;
  f->fieldFlags = desc.flags;
  f->data = data;
  f->c4 = data->c4;
  const bool vfp = dfile4isVfp(data->dataFile);
  if (vfp) {
    f->nullable = (desc.flags & kFieldFlagNull) != 0;
    if (desc.flags & kFieldFlagBinary)
      f->binary = 1;
    else if (d4descIsMemo(desc.type))
      f->binary = 2;
    f->autoIncrement = data->dataFile->hasAutoIncrement && (desc.flags & kFieldFlagAutoInc) != 0;
  }
}

}  // namespace

int d4fieldsBuild(DATA4* data) {
  DATA4FILE* dfile = data->dataFile;
  CODE4* c4 = data->c4;
  const int n = dfile->numDescriptors;
  data->fields = new (std::nothrow) FIELD4[n > 0 ? n : 1]{};
  if (!data->fields) return error4(c4, E4_MEMORY, L4_D4OPEN);

  // User fields first in descriptor order, the _NullFlags system field after them.
  int user = 0;
  int memoCount = 0;
  int nullableCount = 0;
  unsigned offset = 1;
  FIELD4 nullFlags{};
  bool hasNullFlags = false;
  for (int i = 0; i < n; ++i) {
    D4DESC desc;
    long location = 0;
    d4descParse(dfile->descriptors + i * kDbfDescriptorSize, dfile4isVfp(dfile), &desc, &location);
    // Stored offsets are used when they keep the field inside the record (counted wide: a stored
    // offset near 4 GiB must not wrap round into the record); other writers leave them 0, and then
    // the running offset is right.
    const bool inside = desc.storedOffset >= 1 && uint64_t{desc.storedOffset} + desc.len <= dfile->recLen;
    const unsigned fieldOffset = inside ? desc.storedOffset : offset;
    offset += desc.len;
    if (desc.type == '0') {
      fillField(&nullFlags, desc, fieldOffset, data);
      hasNullFlags = true;
      continue;
    }
    FIELD4* f = &data->fields[user++];
    fillField(f, desc, fieldOffset, data);
    if (d4descIsMemo(desc.type)) ++memoCount;
    if (f->nullable) ++nullableCount;
  }
  data->numFields = user;
  if (hasNullFlags) {
    data->fields[user] = nullFlags;
    data->nullFlags = &data->fields[user];
  }

  // Null bits: nullable field k owns bit k % 8 of byte k / 8 of _NullFlags.
  if (nullableCount > 0 && (!data->nullFlags || data->nullFlags->len * 8u < static_cast<unsigned>(nullableCount)))
    return error4describe(c4, E4_DATA, L4_DESC_DATABASE_CORRUPT, dfile->name, "null flags missing", nullptr);
  int k = 0;
  for (int i = 0; i < user; ++i) {
    FIELD4* f = &data->fields[i];
    if (f->autoIncrement) data->autoIncField = f;
    if (!f->nullable) continue;
    f->nullByte = data->nullFlags->offset + static_cast<unsigned>(k / 8);
    f->nullMask = static_cast<unsigned char>(1u << (k % 8));
    ++k;
  }

  if (memoCount > 0) {
    data->memoFields = new (std::nothrow) F4MEMO[memoCount]{};
    if (!data->memoFields) return error4(c4, E4_MEMORY, L4_D4OPEN);
    data->numMemoFields = memoCount;
    int m = 0;
    for (int i = 0; i < user; ++i) {
      if (!d4descIsMemo(data->fields[i].type)) continue;
      data->memoFields[m].field = &data->fields[i];
      data->fields[i].memo = &data->memoFields[m++];
    }
  }
  return 0;
}
