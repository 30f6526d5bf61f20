// Write-behind of growing files whose writes stay in memory: whatever mix of growth, rewrites of
// blocks already handed to the write-behind thread, reads, cuts and a cache too small to hold the
// file, the file on disk ends as written; a write of the thread that fails leaves its blocks for
// the flush (a passing fault costs nothing, a lasting one fails the close, never silently).
#include <algorithm>
#include <random>
#include <string>

#include "engine/file4/file4behind.h"
#include "platform/fault_env.h"
#include "tests/file4/file4_fixture.h"

namespace {

using veld::platform::FaultEnv;
using veld::platform::FaultOp;
using veld::platform::FaultRule;
using veld::platform::SysError;

// A file opened exclusively with its writes kept in the cache.
void openGrowing(CODE4* c4, FILE4* f, const std::string& p) {
  c4->accessMode = OPEN4_DENY_RW;
  c4->safety = 0;  // each case starts the file anew
  ASSERT_EQ(file4create(f, c4, p.c_str(), 1), 0);
  ASSERT_EQ(file4optimize(f, 1, 0, 0, 0), 0);
  ASSERT_TRUE(f->bufferWrites);
}

// Grows f to about `bytes` in pieces of `piece` bytes every `stride` bytes (a stride above the
// piece leaves gaps, as memo blocks do), mirroring every write in model.
void grow(FILE4* f, std::string* model, uint64_t bytes, unsigned piece, unsigned stride, char fill) {
  const std::string data(piece, fill);
  for (uint64_t at = model->size(); at + piece <= bytes; at += stride) {
    ASSERT_EQ(file4write(f, at, data.data(), piece), 0);
    model->resize(std::max<uint64_t>(model->size(), at + stride), '\0');
    model->replace(at, piece, data);
  }
  model->resize(std::min<uint64_t>(model->size(), static_cast<uint64_t>(file4len(f))), '\0');
}

TEST_F(File4Test, GrowingFileReachesDiskAsWritten) {
  struct Case {
    const char* what;
    bool smallCache;
    unsigned piece, stride;
  };
  const Case cases[] = {
      {"records", false, 153, 153},
      {"records, cache smaller than the file", true, 153, 153},
      {"spaced pieces", false, 58, 1024},
      {"spaced pieces, cache smaller than the file", true, 58, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init(0);
    if (c.smallCache) c4.memoryPercent = 101;  // an invalid share: the cache stays at its smallest
    std::mt19937 rng(7);
    const std::string p = path("grow.dbf");
    FILE4 f;
    openGrowing(&c4, &f, p);
    std::string model;
    for (int round = 0; round < 6; ++round) {
      grow(&f, &model, model.size() + (700u << 10), c.piece, c.stride, static_cast<char>('a' + round));
      // Rewrites and reads of bytes that may be on their way to the disk.
      for (int k = 0; k < 20; ++k) {
        const uint64_t at = rng() % model.size();
        const std::string bytes(std::min<uint64_t>(300, model.size() - at), static_cast<char>('A' + k));
        ASSERT_EQ(file4write(&f, at, bytes.data(), static_cast<unsigned>(bytes.size())), 0);
        model.replace(at, bytes.size(), bytes);
        const uint64_t from = rng() % model.size();
        std::string got(std::min<uint64_t>(5000, model.size() - from), '?');
        ASSERT_EQ(file4read(&f, from, got.data(), static_cast<unsigned>(got.size())), got.size());
        ASSERT_EQ(got, model.substr(from, got.size())) << "round " << round << " read at " << from;
      }
      if (round == 2) {
        // Cut back into what was handed over, then grow on from there.
        const uint64_t cut = model.size() / 2 + 123;
        ASSERT_EQ(file4lenSet(&f, cut), 0);
        model.resize(cut);
      }
      if (round == 4) {
        ASSERT_EQ(file4flush(&f), 0);
        ASSERT_EQ(disk(p), model);
      }
    }
    ASSERT_EQ(file4close(&f), 0);
    EXPECT_EQ(disk(p), model);
    EXPECT_EQ(c4.errorCode, 0);
  }
}

TEST_F(File4Test, FailedWriteBehindIsWrittenByTheFlushOrReported) {
  FaultEnv env;
  veld::platform::ScopedEnv scope(&env);
  struct Case {
    bool sticky;
    SysError error;
    size_t shortBytes;
  };
  const Case cases[] = {{false, SysError::diskFull, 0}, {false, SysError::ioError, 5000}, {true, SysError::diskFull, 0}};
  for (const Case& c : cases) {
    // Every write up to the close fails in its turn: first those of the write-behind thread.
    for (uint64_t nth = 1; nth <= 12; ++nth) {
      SCOPED_TRACE(testing::Message() << "sticky " << c.sticky << " write " << nth);
      init(0);
      const std::string p = path("fault.dbf");
      FILE4 f;
      openGrowing(&c4, &f, p);
      FaultRule rule;
      rule.op = FaultOp::write;
      rule.nth = nth;
      rule.sticky = c.sticky;
      rule.error = c.error;
      rule.shortBytes = c.shortBytes;
      rule.pathSuffix = "fault.dbf";
      env.arm(rule);
      std::string model;
      grow(&f, &model, 2u << 20, 153, 153, 'r');
      const int closed = file4close(&f);
      const bool injected = env.injected() > 0;
      env.disarm();
      // The first writes are the thread's: a passing fault there must cost nothing. A lasting one,
      // or one of the close's own writes, fails the close.
      if (!injected || (!c.sticky && nth <= 3)) {
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(disk(p), model);
      } else if (closed == 0) {
        EXPECT_FALSE(c.sticky);
        EXPECT_EQ(disk(p), model);
      } else {
        EXPECT_EQ(c4.errorCode, E4_WRITE);
      }
      error4set(&c4, 0);
    }
  }
}

// The bytes handed to the write-behind thread are also handed to the system to start writing to
// the disk, a few MiB at a time, each range where the previous one ended, so the flush at the
// close has only the tail left to wait for.
TEST_F(File4Test, GrowingFileAsksForWritebackOfWhatWentBehind) {
  FaultEnv env;
  veld::platform::ScopedEnv scope(&env);
  init(0);
  const std::string p = path("hint.dbf");
  FILE4 f;
  openGrowing(&c4, &f, p);
  env.reset();
  std::string model;
  grow(&f, &model, 11u << 20, 153, 153, 'h');
  ASSERT_EQ(file4flush(&f), 0);
  uint64_t end = 0;
  for (const veld::platform::WritebackHint& h : env.writebackHints()) {
    if (h.path != p) continue;
    EXPECT_EQ(h.pos, end);
    EXPECT_GE(h.len, kBehindWritebackBytes);
    end = h.pos + h.len;
  }
  // How far the hints reach depends on how many runs the thread took while the writer ran (a
  // writer that finds the most runs out keeps its blocks for the flush): on a loaded machine only
  // the first hints may be asked. At least one is, and they never pass the file's end.
  EXPECT_GE(end, kBehindWritebackBytes);
  EXPECT_LE(end, model.size());
  ASSERT_EQ(file4close(&f), 0);
  EXPECT_EQ(disk(p), model);
}

}  // namespace
