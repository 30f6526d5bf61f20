// d4verify: header and descriptor checks, a pass over every record (deletion flags and memo
// references), and the memo file's header and block ranges.
#include "engine/data4/data4verify.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/data4/data4bytes.h"
#include "engine/data4/data4desc.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

namespace {

// State of one verify pass: the handle whose record buffer is reused for reading, its file, the
// report callback with its context, and the running count of problems that d4verify returns.
struct Checker {
  DATA4* data;
  DATA4FILE* dfile;
  D4VERIFYREPORT report;
  void* context;
  long problems = 0;

  // Formats into a 300-byte buffer, where longer text is cut by vsnprintf. The problem is always
  // counted, but only passed on when a report callback was given.
  void problem(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[300];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ++problems;
    if (report) report(context, text);
  }
};

// One memo reference found in a record, kept so that overlaps between records can be found after
// sorting by first block.
struct MemoUse {
  uint64_t first;   // first block
  uint64_t blocks;  // blocks it occupies
  long recNo;
};

// Compares the stored record count with what the length holds. For example, headerLen 98, recLen
// 20 and a 1099-byte file give body 1001, held 50 and rest 1; a rest of 1 passes, a larger rest is
// reported.
void checkHeader(Checker& c, uint64_t fileLen) {
  DATA4FILE* d = c.dfile;
  const unsigned char* h = d->header;
  const unsigned char v = h[0];
  if (v != 0x30 && v != 0x31 && v != 0x03 && v != 0x83 && v != 0xF5)
    c.problem("header: unknown version byte 0x%02X", v);
  if (h[2] < 1 || h[2] > 12 || h[3] < 1 || h[3] > 31)
    c.problem("header: last update date %u/%u/%u is not a date", h[1], h[2], h[3]);
  const uint32_t stored = x4get32le(h + 4);
  const uint64_t body = fileLen - d->headerLen;
  const uint64_t held = body / d->recLen;
  const uint64_t rest = body % d->recLen;
  if (stored != held)
    c.problem("record count: header says %lu, file length holds %llu", static_cast<unsigned long>(stored),
              static_cast<unsigned long long>(held));
  if (rest > 1) c.problem("file length: %llu bytes after the last record", static_cast<unsigned long long>(rest));

  const unsigned n = static_cast<unsigned>(d->numDescriptors);
  const unsigned terminatorAt = kDbfHeaderSize + n * kDbfDescriptorSize;
  // The descriptors end with one terminator byte. Visual FoxPro style files add a backlink area
  // and must match exactly, while other files may have a longer header.
  const unsigned expected = terminatorAt + 1 + (dfile4isVfp(d) ? kDbfBacklinkSize : 0);
  if (dfile4isVfp(d) ? d->headerLen != expected : d->headerLen < expected)
    c.problem("header length %u, expected %u for %u fields", d->headerLen, expected, n);
  bool hasMemo = false;
  // Offsets count from 1 because byte 0 of a record is the deletion flag. A stored offset of 0 is
  // accepted without comparison.
  unsigned long offset = 1;
  for (unsigned i = 0; i < n; ++i) {
    D4DESC desc;
    long location;
    d4descParse(d->descriptors + i * kDbfDescriptorSize, dfile4isVfp(d), &desc, &location);
    if (desc.name[0] == 0) c.problem("field %u: empty name", i + 1);
    if (desc.storedOffset != 0 && desc.storedOffset != offset)
      c.problem("field %s: stored offset %u, expected %lu", desc.name, desc.storedOffset, offset);
    if (desc.flags & ~0x0Fu) c.problem("field %s: unknown flag bits 0x%02X", desc.name, desc.flags);
    // Compares only the first 11 bytes with each earlier descriptor, so a duplicate is reported at
    // the later of the two fields.
    for (unsigned j = 0; j < i; ++j)
      if (std::strncmp(reinterpret_cast<const char*>(d->descriptors + j * kDbfDescriptorSize), desc.name, 11) == 0)
        c.problem("field %s: name used twice", desc.name);
    offset += desc.len;
    if (d4descIsMemo(desc.type)) hasMemo = true;
  }
  if (hasMemo && !d->hasMemoFile) c.problem("memo fields but the header names no memo file");
  if (!hasMemo && d->hasMemoFile) c.problem("memo file flagged but no memo field");
}

// Reads the memo file header; 0 blocks when there is none or it cannot be used.
uint64_t memoNextFree(Checker& c, uint64_t* memoLen) {
  DATA4FILE* d = c.dfile;
  *memoLen = 0;
  if (!d->hasMemoFile) return 0;
  *memoLen = file4len(&d->memoFile);
  unsigned char h[8];
  if (file4readAll(&d->memoFile, 0, h, sizeof h) != 0) return 0;
  // The first four bytes of the memo header hold the next free block, big-endian. Every reference
  // and length is later checked against it and against memoLen.
  const uint64_t nextFree = x4get32be(h);
  const unsigned bs = d->memoBlockSize;
  // Blocks are counted from the start of the memo file, so a next free block whose offset is below
  // the header size would point into the header.
  if (nextFree * bs < kMemoHeaderSize) c.problem("memo file: next free block %llu lies in the header",
                                                 static_cast<unsigned long long>(nextFree));
  if (nextFree * bs < *memoLen)
    c.problem("memo file: %llu bytes past the next free block %llu", static_cast<unsigned long long>(*memoLen - nextFree * bs),
              static_cast<unsigned long long>(nextFree));
  return nextFree;
}

void checkMemo(Checker& c, FIELD4* f, long recNo, uint64_t nextFree, uint64_t memoLen, std::vector<MemoUse>* uses) {
  DATA4FILE* d = c.dfile;
  const char* p = c.data->record + f->offset;
  long block;
  // A 4-byte memo field holds a little-endian binary block number. Wider fields hold it as digits
  // and blanks, and any other character ends the check of this field with one problem.
  if (f->len == 4) {
    block = static_cast<long>(x4get32le(p));
  } else {
    for (unsigned i = 0; i < f->len; ++i)
      if (p[i] != ' ' && (p[i] < '0' || p[i] > '9')) {
        c.problem("record %ld, field %s: memo reference is not a number", recNo, f->name);
        return;
      }
    block = c4atol(p, f->len);
  }
  if (block == 0) return;
  const unsigned bs = d->memoBlockSize;
  const uint64_t pos = static_cast<uint64_t>(block) * bs;
  // A reference must start past the memo header, leave room for a block header inside the file,
  // and lie below the next free block.
  if (!d->hasMemoFile || pos < kMemoHeaderSize || pos + kMemoBlockHeaderSize > memoLen || static_cast<uint64_t>(block) >= nextFree) {
    c.problem("record %ld, field %s: memo block %ld outside the memo file", recNo, f->name, block);
    return;
  }
  unsigned char h[8];
  // A failed read skips this reference without counting a problem.
  if (file4readAll(&d->memoFile, pos, h, sizeof h) != 0) return;
  const uint64_t len = x4get32be(h + 4);
  // Rounds up to whole blocks. For example, with a block size of 64, a memo whose length plus
  // block header is 108 bytes takes 2 blocks.
  const uint64_t blocks = (len + kMemoBlockHeaderSize + bs - 1) / bs;
  if (pos + kMemoBlockHeaderSize + len > memoLen || static_cast<uint64_t>(block) + blocks > nextFree) {
    c.problem("record %ld, field %s: memo of %llu bytes at block %ld runs past the memo file", recNo, f->name,
              static_cast<unsigned long long>(len), block);
    return;
  }
  uses->push_back(MemoUse{static_cast<uint64_t>(block), blocks, recNo});
}

}  // namespace

long d4verify(DATA4* data, D4VERIFYREPORT report, void* context) {
  if (int rc = d4check(data, L4_D4VERIFY)) return rc;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return -1;
  // Pending changes are written first, so the disk check includes this handle's edits. A positive
  // d4update result is turned into -1.
  if (int rc = d4update(data)) return rc < 0 ? rc : -1;
  Checker c{data, data->dataFile, report, context};
  DATA4FILE* d = c.dfile;
  const uint64_t fileLen = file4len(&d->file);
  // A length whose high 32 bits are all set is taken as file4len failing.
  if ((fileLen >> 32) == 0xFFFFFFFFULL) return c4->errorCode < 0 ? c4->errorCode : -1;
  // The header as it is on disk, not as this handle last wrote it.
  if (int rc = file4readAll(&d->file, 0, d->header, kDbfHeaderSize)) return rc;
  checkHeader(c, fileLen);

  uint64_t memoLen = 0;
  const uint64_t nextFree = memoNextFree(c, &memoLen);
  std::vector<MemoUse> uses;
  // Reads only the records that both the header count and the file length cover, so a short file
  // is never read past its end.
  const uint64_t held = (fileLen - d->headerLen) / d->recLen;
  const long count = static_cast<long>(std::min<uint64_t>(held, d->recCount));
  for (long r = 1; r <= count; ++r) {
    int rc = file4readAll(&d->file, d4recordPosition(data, r), data->record, d->recLen);
    if (rc != 0) return rc < 0 ? rc : -1;
    if (data->record[0] != ' ' && data->record[0] != '*')
      c.problem("record %ld: deletion flag 0x%02X is neither blank nor '*'", r,
                static_cast<unsigned char>(data->record[0]));
    for (int m = 0; m < data->numMemoFields; ++m)
      checkMemo(c, data->memoFields[m].field, r, nextFree, memoLen, &uses);
  }
  // After sorting by first block, a use overlaps an earlier one exactly when it starts before the
  // furthest end seen so far. For example, uses (10,5), (12,1) and (14,1) are both reported
  // against the first, since reach stays on it.
  std::sort(uses.begin(), uses.end(), [](const MemoUse& a, const MemoUse& b) { return a.first < b.first; });
  size_t reach = 0;  // the use that reaches furthest so far
  for (size_t i = 1; i < uses.size(); ++i) {
    if (uses[i].first < uses[reach].first + uses[reach].blocks)
      c.problem("memo block %llu used by records %ld and %ld", static_cast<unsigned long long>(uses[i].first),
                uses[reach].recNo, uses[i].recNo);
    if (uses[i].first + uses[i].blocks > uses[reach].first + uses[reach].blocks) reach = i;
  }
  // The record buffer held the checked records; leave the handle positioned nowhere.
  d4blankBuffer(data);
  // The buffer now holds the last checked record, not a current one, so the handle is left with no
  // record and no valid old copy.
  data->recNo = -1;
  data->recordOldValid = 0;
  d4memoReset(data);
  return c.problems;
}
