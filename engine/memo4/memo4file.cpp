// The memo file itself: creating it, opening it with its block size, reading one memo with every
// bound checked against the file's length, and writing one memo in place or at new blocks taken
// from the header's next-free counter.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/data4/data4bytes.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"
#include "platform/env.h"

namespace {

// The single byte locked while allocateBlocks rewrites the next-free counter.
constexpr uint64_t kMemoLockPos = 0x7FFFFFFEULL;

uint64_t blocksFor(uint64_t bytes, unsigned blockSize) {
  // The 8-byte block header is counted. For example, 100 bytes with 64-byte blocks gives (100 + 8
  // + 63) / 64 = 2 blocks.
  return (bytes + kMemoBlockHeaderSize + blockSize - 1) / blockSize;
}

int memoCorrupt(DATA4FILE* dfile, long location, const char* what) {
  return error4describe(dfile->c4, E4_MEMO_CORRUPT, location, dfile->memoFile.name, what, nullptr);
}

// Generated name of an unnamed memo file: "TEMP" and four digits of the current milliseconds.
int createTemporary(FILE4* memoFile, CODE4* c4) {
  const unsigned char safety = c4->safety;
  const int errCreate = c4->errCreate;
  // The caller's safety and errCreate are replaced for the loop and restored afterwards. Each
  // attempt that returns R4_NO_CREATE is retried with a new name after 500 ms, up to 100 attempts.
  c4->safety = 1;
  c4->errCreate = 0;
  int rc = R4_NO_CREATE;
  for (int attempt = 0; attempt < 100 && rc == R4_NO_CREATE; ++attempt) {
    if (attempt > 0) veld::platform::Env::current()->sleepMs(500);
    char name[16];
    // Only the last four decimal digits of the tick count are used: a tick of 1234567 gives
    // "TEMP4567.tmp".
    std::snprintf(name, sizeof name, "TEMP%04u.tmp", veld::platform::Env::current()->tickCount() % 10000u);
    // Cleared before each attempt so a failed attempt's code does not stop the next one.
    c4->errorCode = 0;
    rc = file4create(memoFile, c4, name, 1);
  }
  c4->safety = safety;
  c4->errCreate = errCreate;
  if (rc == R4_NO_CREATE) {
    c4->errorCode = 0;
    return error4(c4, E4_CREATE, L4_DESC_TEMP_WORK_FILE);
  }
  return rc;
}

}  // namespace

int memo4fileCreate(FILE4* memoFile, CODE4* c4, DATA4FILE* dfile, const char* name) {
  if (!memoFile || !c4) return error4(c4, E4_PARM_NULL, L4_MEMO4FILECREATE);
  // The block size comes from the CODE4 setting and must be positive.
  const int blockSize = c4->memSizeMemo;
  if (blockSize <= 0)
    return error4describe(c4, E4_MEMO_CREATE, L4_DESC_MEM_SIZE_BLOCK, name, nullptr, nullptr);
  int rc;
  if (name) {
    char memoName[260];
    std::snprintf(memoName, sizeof memoName, "%s", name);
    if (u4nameExt(memoName, sizeof memoName, "fpt", 1) != 0)
      return error4describe(c4, E4_PARM, L4_MEMO4FILECREATE, name, "file name too long", nullptr);
    rc = file4create(memoFile, c4, memoName, 1);
  } else {
    rc = createTemporary(memoFile, c4);
  }
  if (rc != 0) return rc;
  unsigned char header[kMemoBlockHeaderSize] = {0};
  // The first free block is the one right after the 512-byte header. With 64-byte blocks that is
  // 512 / 64 = 8; with blocks larger than 512 the header fills block 0, so it is 1.
  const uint32_t nextFree = blockSize <= static_cast<int>(kMemoHeaderSize) ? kMemoHeaderSize / blockSize : 1;
  x4put32be(header, nextFree);
  // Only the first 8 header bytes are written; file4lenSet then extends the file to the full
  // 512-byte header.
  x4put16be(header + 6, static_cast<uint16_t>(blockSize));
  rc = file4write(memoFile, 0, header, sizeof header);
  if (rc == 0) rc = file4lenSet(memoFile, kMemoHeaderSize);
  if (rc != 0) {
    memoFile->isTemp = 1;  // removed by the close
    file4close(memoFile);
    return rc;
  }
  // dfile may be null, for example when only the file is wanted.
  if (dfile) dfile->memoBlockSize = static_cast<unsigned>(blockSize);
  return 0;
}

int memo4fileOpen(DATA4FILE* dfile, const char* name) {
  CODE4* c4 = dfile->c4;
  char memoName[260];
  std::snprintf(memoName, sizeof memoName, "%s", name);
  if (u4nameExt(memoName, sizeof memoName, "fpt", 1) != 0)
    return error4describe(c4, E4_PARM, L4_MEMO4FILEOPEN, name, "file name too long", nullptr);
  const unsigned char savedMode = c4->accessMode;
  // The memo file is opened with the data file's access mode; the CODE4's own mode is restored
  // before the result is looked at.
  c4->accessMode = static_cast<unsigned char>(dfile->accessMode);
  int rc = file4open(&dfile->memoFile, c4, memoName, 1);
  c4->accessMode = savedMode;
  if (rc != 0) return rc;
  unsigned char header[kMemoBlockHeaderSize];
  if (file4len(&dfile->memoFile) < kMemoBlockHeaderSize) return memoCorrupt(dfile, L4_MEMO4FILEOPEN, "header too short");
  rc = file4readAll(&dfile->memoFile, 0, header, sizeof header);
  if (rc != 0) return rc;
  // The block size is the 16-bit value at offset 6. Zero is refused because every block number is
  // multiplied by it.
  dfile->memoBlockSize = x4get16be(header + 6);
  if (dfile->memoBlockSize == 0) return memoCorrupt(dfile, L4_MEMO4FILEOPEN, "block size 0");
  return 0;
}

int memo4fileRead(DATA4FILE* dfile, long block, F4MEMO* state, uint32_t* blockType) {
  CODE4* c4 = dfile->c4;
  // The memo is emptied first, so every early return, block 0 included, leaves len at 0.
  state->len = 0;
  if (state->contents) state->contents[0] = state->contents[1] = 0;
  if (blockType) *blockType = 0;
  if (block == 0) return 0;
  if (!file4isOpen(&dfile->memoFile)) return memoCorrupt(dfile, L4_MEMO4FILEREAD, "no memo file for a memo reference");
  const uint64_t fileLen = file4len(&dfile->memoFile);
  // An all-ones high half of the length is taken as file4len failing; the pending error code is
  // returned.
  if ((fileLen >> 32) == 0xFFFFFFFFULL) return c4->errorCode < 0 ? c4->errorCode : -1;
  const uint64_t pos = static_cast<uint64_t>(block) * dfile->memoBlockSize;
  // Rejects negative blocks, blocks inside the header and a block header past the end. With
  // 64-byte blocks, block 8 is at 512 and needs a file of at least 520 bytes.
  if (block < 0 || pos < kMemoHeaderSize || pos + kMemoBlockHeaderSize > fileLen)
    return memoCorrupt(dfile, L4_MEMO4FILEREAD, "memo reference past the end of the file");
  unsigned char header[kMemoBlockHeaderSize];
  int rc = file4readAll(&dfile->memoFile, pos, header, sizeof header);
  if (rc != 0) return rc;
  const uint32_t len = x4get32be(header + 4);
  // The subtraction cannot wrap because the check above ensured pos + 8 <= fileLen.
  if (len >= kMemoSizeLimit || len > fileLen - pos - kMemoBlockHeaderSize)
    return memoCorrupt(dfile, L4_MEMO4FILEREAD, "memo length past the end of the file");
  if (len > state->lenMax || !state->contents) {
    char* grown = static_cast<char*>(std::realloc(state->contents, static_cast<size_t>(len) + 2));
    if (!grown) return error4(c4, E4_MEMORY, L4_MEMO4FILEREAD);
    state->contents = grown;
    state->lenMax = len;
  }
  if (len > 0 && (rc = file4readAll(&dfile->memoFile, pos + kMemoBlockHeaderSize, state->contents, len)) != 0)
    return rc;
  state->contents[len] = state->contents[len + 1] = 0;
  state->len = len;
  // The block type is reported as stored, without comparing it to 1.
  if (blockType) *blockType = x4get32be(header);
  return 0;
}

namespace {

// Takes `needed` blocks from the header's next-free counter; *block receives the first.
int allocateBlocks(DATA4FILE* dfile, uint64_t needed, long* block) {
  FILE4* mf = &dfile->memoFile;
  int rc = file4lock(mf, kMemoLockPos, 1);
  if (rc != 0) return rc;
  // New blocks start at the end of the file, which is where the next-free counter points in a
  // sound file. A damaged counter must neither hand out blocks that hold memos (or the header) nor
  // leave a gap up to a block far past the end; the counter is rewritten from the file's end.
  const unsigned bs = dfile->memoBlockSize;
  // The counter in the file is not read: new blocks always start at the file's block-rounded end,
  // never inside the header. With 64-byte blocks and a 1000-byte file, fileBlocks is 16,
  // headerBlocks is 8, and 2 needed blocks give block 16 and a counter of 18.
  const uint64_t headerBlocks = (kMemoHeaderSize + bs - 1) / bs;
  const uint64_t fileLen = file4len(mf);
  if ((fileLen >> 32) == 0xFFFFFFFFULL) {
    rc = dfile->c4->errorCode < 0 ? dfile->c4->errorCode : -1;
  } else {
    const uint64_t fileBlocks = (fileLen + bs - 1) / bs;
    const uint64_t first = fileBlocks > headerBlocks ? fileBlocks : headerBlocks;
    // Block numbers must fit the 32-bit counter.
    if (first + needed > 0xFFFFFFFFULL) {
      rc = memoCorrupt(dfile, L4_MEMO4FILEWRITE, "memo file full");
    } else {
      unsigned char header[4];
      x4put32be(header, static_cast<uint32_t>(first + needed));
      rc = file4write(mf, 0, header, sizeof header);
      if (rc == 0) *block = static_cast<long>(first);
    }
  }
  // The unlock is always attempted; an earlier error takes precedence over the unlock's result.
  const int urc = file4unlock(mf, kMemoLockPos, 1);
  return rc != 0 ? rc : urc;
}

// Blocks occupied by the memo at block, or 0 when the reference cannot be reused.
uint64_t blocksInUse(DATA4FILE* dfile, long block, int* rc) {
  *rc = 0;
  // 0 makes memo4fileWrite take new blocks; no reference, or a reference outside the file, gives
  // 0.
  if (block <= 0) return 0;
  const uint64_t pos = static_cast<uint64_t>(block) * dfile->memoBlockSize;
  const uint64_t fileLen = file4len(&dfile->memoFile);
  if ((fileLen >> 32) == 0xFFFFFFFFULL || pos < kMemoHeaderSize || pos + kMemoBlockHeaderSize > fileLen) return 0;
  unsigned char header[kMemoBlockHeaderSize];
  if (file4read(&dfile->memoFile, pos, header, sizeof header) != sizeof header) {
    *rc = file4readError(&dfile->memoFile, pos, sizeof header, "memo4fileWritePart");
    return 0;
  }
  // The old memo's size in blocks comes from the length stored in its own block header.
  return blocksFor(x4get32be(header + 4), dfile->memoBlockSize);
}

}  // namespace

int memo4fileWrite(DATA4FILE* dfile, long* block, const char* bytes, unsigned n, int allowReuse) {
  if (n == 0) {
    *block = 0;
    return 0;
  }
  if (!file4isOpen(&dfile->memoFile)) return memoCorrupt(dfile, L4_MEMO4FILEWRITE, "no memo file for a memo field");
  const unsigned bs = dfile->memoBlockSize;
  const uint64_t needed = blocksFor(n, bs);
  int rc = 0;
  const uint64_t inUse = allowReuse ? blocksInUse(dfile, *block, &rc) : 0;
  if (rc != 0) return rc;
  // Too small an old memo is left where it is and the new one goes to fresh blocks. For example,
  // 100 old bytes occupy 2 blocks of 64, while 150 new bytes need 3.
  if (inUse < needed && (rc = allocateBlocks(dfile, needed, block)) != 0) return rc;

  FILE4* mf = &dfile->memoFile;
  const uint64_t pos = static_cast<uint64_t>(*block) * bs;
  unsigned char header[kMemoBlockHeaderSize];
  x4put32be(header, 1);
  x4put32be(header + 4, n);
  rc = file4write(mf, pos, header, sizeof header);
  if (rc == 0) rc = file4write(mf, pos + kMemoBlockHeaderSize, bytes, n);
  if (rc != 0) return rc;
  const uint64_t end = pos + kMemoBlockHeaderSize + n;
  // A memo that ends inside a block is padded so the file ends on a block boundary. With 64-byte
  // blocks, pos 1024 and n 100 end at 1132, and the file grows to 1152.
  if (end % bs != 0) {
    const uint64_t rounded = (end / bs + 1) * bs;
    const uint64_t len = file4len(mf);
    if ((len >> 32) != 0xFFFFFFFFULL && len < rounded) rc = file4lenSet(mf, rounded);
  }
  return rc;
}
