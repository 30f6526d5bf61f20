// Model-checked reads and writes: random writes (direct, queued for the write-behind thread, and
// through the sequential writer), reads, length changes and flushes run against a std::string
// model for every mix of background threads and buffering; the file must match the model on every
// read, on disk after each flush and after close. The seed is printed so a failure can be replayed.
#include <cstdlib>
#include <deque>
#include <random>
#include <vector>

#include "tests/file4/file4_fixture.h"
#include "tests/support/seed.h"

namespace {

// Plain opens the file without the cache. The two cached modes turn optimizing on, with shared or
// exclusive access. Temporary makes a file4temp file, whose disk content is never checked.
enum class Mode { plain, cachedShared, cachedExclusive, temporary };

struct Config {
  int noThreads;
  Mode mode;
};

class File4Model : public File4Test, public testing::WithParamInterface<Config> {};

// Offset of the first byte where a and b differ (the shorter length when one is a prefix), or -1.
long firstDifference(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Sets 1 on success and -1 on failure. The 0 pushed beforehand means the callback has not run yet.
void completion(void* arg, int result) { *static_cast<int*>(arg) = result == 0 ? 1 : -1; }

TEST_P(File4Model, FileMatchesModel) {
  const Config cfg = GetParam();
  init(cfg.noThreads);
  c4.memoryPercent = 101;  // an invalid share fixes the cache at its smallest size: blocks get reused
  const uint64_t seed = veld::test::TestSeed();
  // The trace prints the seed with any failure, so the run can be replayed.
  veld::test::SeedTrace trace(seed);
  std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
  const std::string p = path("model.dbf");
  FILE4 f;
  if (cfg.mode == Mode::temporary) {
    ASSERT_EQ(file4temp(&f, &c4, 1, 1, nullptr), 0);
  } else {
    c4.accessMode = cfg.mode == Mode::cachedExclusive ? OPEN4_DENY_RW : OPEN4_DENY_NONE;
    ASSERT_EQ(file4create(&f, &c4, p.c_str(), 1), 0);
    ASSERT_EQ(file4optimize(&f, cfg.mode == Mode::plain ? 0 : 1, 0, 0, 0), 0);
  }
  std::string model;
  std::deque<std::vector<char>> keep;  // queued data must outlive its write
  // A deque never moves its elements on push_back, so &done.back() stays valid for the completion
  // callback.
  std::deque<int> done;
  // n must be above 0, and the result lies in [0, n-1].
  auto pick = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
  auto randomBytes = [&](unsigned n) {
    std::vector<char> v(n);
    for (char& ch : v) ch = static_cast<char>('a' + pick(26));
    return v;
  };
  auto apply = [&](uint64_t pos, const std::vector<char>& v) {
    // Gap bytes in the model are '\0', so the file must read zeros in any hole a write leaves
    // behind it.
    if (model.size() < pos + v.size()) model.resize(pos + v.size(), '\0');
    model.replace(pos, v.size(), v.data(), v.size());
  };
  const uint32_t span = 1536 * 1024;
  for (int step = 0; step < 400; ++step) {
    // One position in eight falls anywhere in 1.5 MiB. The rest stay within the first 64 KiB, so
    // operations overlap often.
    const uint64_t pos = pick(8) == 0 ? pick(span) : pick(64 * 1024);
    // One length in four is up to 40000 bytes, enough to span several cache blocks. The rest are
    // up to 300.
    const unsigned len = pick(4) == 0 ? 1 + pick(40000) : 1 + pick(300);
    // The weights, out of ten, are: 2 direct writes, 1 delayed write, 1 sequential write, 3 reads,
    // 1 length change (which acts only a third of the time), 1 length check and 1 flush.
    switch (pick(10)) {
      case 0:
      case 1: {
        std::vector<char> v = randomBytes(len);
        ASSERT_EQ(file4write(&f, pos, v.data(), len), 0);
        apply(pos, v);
        break;
      }
      case 2: {
        keep.push_back(randomBytes(len));
        done.push_back(0);
        // The model is updated at once, whether the write was done at once or queued, because
        // later reads must already see queued data.
        const int rc = file4writeDelay(&f, pos, keep.back().data(), len, completion, &done.back());
        ASSERT_TRUE(rc == 0 || rc == R4_QUEUED) << rc;
        apply(pos, keep.back());
        break;
      }
      case 3: {
        // The buffer is between 4096 and 16384 bytes, in steps of 4096.
        std::vector<char> buffer(4096 * (1 + pick(4)));
        FILE4SEQ_WRITE w;
        ASSERT_EQ(file4seqWriteInit(&w, &f, pos, buffer.data(), static_cast<unsigned>(buffer.size())), 0);
        uint64_t at = pos;
        for (int piece = 0, pieces = 1 + static_cast<int>(pick(6)); piece < pieces; ++piece) {
          std::vector<char> v = randomBytes(1 + pick(9000));
          ASSERT_EQ(file4seqWrite(&w, v.data(), static_cast<unsigned>(v.size())), 0);
          apply(at, v);
          at += v.size();
        }
        ASSERT_EQ(file4seqWriteFlush(&w), 0);
        break;
      }
      case 4:
      case 5:
      case 6: {
        std::vector<char> got(len);
        // A read returns what the model holds from pos on, capped at len. For example, pos 100,
        // len 50 and a model of 120 bytes expect 20; a pos at or past the end expects 0.
        const uint64_t expected = pos >= model.size() ? 0 : std::min<uint64_t>(len, model.size() - pos);
        ASSERT_EQ(file4read(&f, pos, got.data(), len), expected) << "step " << step;
        ASSERT_EQ(firstDifference(std::string(got.data(), expected), expected ? model.substr(pos, expected) : std::string()), -1)
            << "step " << step << " read at " << pos;
        break;
      }
      case 7: {
        if (pick(3) != 0) break;
        // newLen runs from 0 to size + 9999, so the file can shrink to nothing or grow with zero
        // fill.
        const uint64_t newLen = pick(static_cast<uint32_t>(model.size() + 10000));
        ASSERT_EQ(file4lenSet(&f, newLen), 0);
        model.resize(newLen, '\0');
        break;
      }
      case 8:
        ASSERT_EQ(file4len(&f), model.size());
        break;
      case 9:
        ASSERT_EQ(file4flush(&f), 0);
        // Once the flush has returned, the completion of every delayed write so far must have
        // reported success.
        for (int d : done) ASSERT_EQ(d, 1);
        if (cfg.mode != Mode::temporary) {
          ASSERT_EQ(firstDifference(disk(p), model), -1) << "step " << step;
        }
        break;
    }
  }
  ASSERT_EQ(file4close(&f), 0);
  // Close must also complete any delayed writes still queued.
  for (int d : done) EXPECT_EQ(d, 1);
  if (cfg.mode != Mode::temporary) {
    EXPECT_EQ(firstDifference(disk(p), model), -1);
  }
  EXPECT_EQ(c4.errorCode, 0);
}

// For example, Config{1, Mode::cachedShared} is named "NoThreadsCachedShared".
std::string configName(const testing::TestParamInfo<Config>& info) {
  const char* modes[] = {"Plain", "CachedShared", "CachedExclusive", "Temporary"};
  return std::string(info.param.noThreads ? "NoThreads" : "Threads") + modes[static_cast<int>(info.param.mode)];
}

// All eight combinations of thread setting and mode are run.
INSTANTIATE_TEST_SUITE_P(Mixes, File4Model,
                         testing::Values(Config{0, Mode::plain}, Config{0, Mode::cachedShared},
                                         Config{0, Mode::cachedExclusive}, Config{0, Mode::temporary},
                                         Config{1, Mode::plain}, Config{1, Mode::cachedShared},
                                         Config{1, Mode::cachedExclusive}, Config{1, Mode::temporary}),
                         configName);

}  // namespace
