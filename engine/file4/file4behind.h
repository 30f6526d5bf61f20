// Write-behind of growing files whose writes stay in the block cache: blocks that writes at the
// file's end leave behind are gathered into runs of adjacent blocks, copied whole (zeros past a
// block's length, as in the file), and each run is handed to the write-behind thread while the
// caller goes on. The blocks stay dirty until the caller takes the finished run back: then those
// not changed since the copy become clean, so a failed write (or a change meanwhile) leaves them
// for the flush to write. Every few MiB handed over, the system is asked to start writing them
// to the disk, so the flush at the close does not wait for the whole file at once.
#pragma once

#include "engine/internal.h"

#include <cstdint>
#include <memory>

#include "engine/file4/file4cache.h"
#include "engine/file4/file4layer.h"

constexpr unsigned kBehindRunBlocks = 64;  // 256 KiB per run
constexpr int kBehindRuns = 4;             // runs out at once per file
// Once runs cover this many bytes past the last hint, the system is asked to start writing them
// to the disk, so that the flush at the end finds little left to wait for.
constexpr uint64_t kBehindWritebackBytes = uint64_t{4} << 20;

struct FILE4BEHINDRUN {
  FILE4QUEUED q;
  std::unique_ptr<char[]> bytes;  // the copy being written
  FILE4BLOCK* blocks[kBehindRunBlocks] = {};
  uint32_t writes[kBehindRunBlocks] = {};  // each block's change count at the copy
  unsigned count = 0;
  bool out = false;  // handed over and not yet taken back
};

struct FILE4BEHIND {
  FILE4BEHINDRUN runs[kBehindRuns];
  // The run being gathered: blocks from pos on.
  FILE4BLOCK* gathered[kBehindRunBlocks] = {};
  unsigned gatheredCount = 0;
  uint64_t gatheredPos = 0;
  uint64_t writebackFrom = 0;  // start of the bytes handed over since the last hint
};

// Whether writes to f may go behind: on disk, writes kept in the cache, a write-behind thread.
bool file4behindAllowed(FILE4* f);
// b, a dirty block of f, was just left behind by a write at the end of f (into the block after it).
void file4behindLeft(FILE4* f, FILE4BLOCK* b);
// Waits for every run of f that is out and takes them back; forgets the gathering (before a
// flush and at the end of buffering).
void file4behindEnd(FILE4* f);
