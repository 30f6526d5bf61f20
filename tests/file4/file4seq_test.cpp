// Sequential access: the writer and the reader round-trip data for every buffer shape, start skew
// and thread setting; a reader's prefetched half is read again after a write touches it.
#include <random>
#include <vector>

#include "tests/file4/file4_fixture.h"

namespace {

std::string pattern(size_t n, unsigned salt) {
  std::string s(n, '\0');
  // The salt is the buffer size, so each case writes different bytes and a leftover from an
  // earlier case would not match.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + salt) % 251);
  return s;
}

TEST_F(File4Test, SequentialWriterAndReaderRoundTrip) {
  struct Case {
    int noThreads;
    unsigned bufferSize;
    uint64_t start;
  };
  std::vector<Case> cases;
  // 2 thread settings × 4 buffer sizes (including none at all and one just over 64 KiB) × 2 start
  // offsets make 16 cases.
  for (int noThreads : {0, 1})
    for (unsigned size : {0u, 1000u, 4096u, 65536u + 512u})
      for (uint64_t start : {0ull, 700ull}) cases.push_back({noThreads, size, start});
  // A fixed seed gives the same chunk sizes on every run, so a failing case can be repeated.
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "threads " << !c.noThreads << " buffer " << c.bufferSize << " start " << c.start);
    init(c.noThreads);
    const std::string p = path("seq.dbf");
    c4.safety = 0;
    FILE4 f;
    ASSERT_EQ(file4create(&f, &c4, p.c_str(), 1), 0);
    const std::string data = pattern(300000, c.bufferSize);
    std::vector<char> buffer(c.bufferSize);
    FILE4SEQ_WRITE w;
    // Starting at 700 leaves bytes 0..699 unwritten, which is why the expected file begins with
    // that many zeros.
    ASSERT_EQ(file4seqWriteInit(&w, &f, c.start, buffer.data(), c.bufferSize), 0);
    for (size_t at = 0; at < data.size();) {
      // Chunks are 1 to 20000 bytes, never more than what is left.
      const size_t n = std::min<size_t>(data.size() - at, 1 + rng() % 20000);
      ASSERT_EQ(file4seqWrite(&w, data.data() + at, static_cast<unsigned>(n)), 0);
      at += n;
    }
    ASSERT_EQ(file4seqWriteRepeat(&w, 1500, 'z'), 0);
    // The flush comes before file4len so the length includes bytes still held in the writer's
    // buffer.
    ASSERT_EQ(file4seqWriteFlush(&w), 0);
    const std::string expected = std::string(c.start, '\0') + data + std::string(1500, 'z');
    EXPECT_EQ(file4len(&f), expected.size());

    FILE4SEQ_READ r;
    ASSERT_EQ(file4seqReadInit(&r, &f, c.start, buffer.data(), c.bufferSize), 0);
    std::string back;
    std::vector<char> piece(25000);
    for (;;) {
      // Reads of 1 to 25000 bytes until one returns 0, which marks the end.
      const unsigned n = file4seqRead(&r, piece.data(), 1 + rng() % 25000);
      if (n == 0) break;
      back.append(piece.data(), n);
    }
    EXPECT_EQ(back, expected.substr(c.start));
    EXPECT_EQ(file4seqReadAll(&r, piece.data(), 1), E4_READ);  // nothing left
    // The failing readAll left an error that would stop later calls; clearing it lets the close go
    // through.
    error4set(&c4, 0);
    file4seqReadInitDo(&r);
    file4seqReadInitDo(&r);  // harmless twice
    ASSERT_EQ(file4close(&f), 0);
    EXPECT_EQ(disk(p), expected);
  }
}

TEST_F(File4Test, ReaderSeesWritesToItsPrefetchedHalf) {
  const std::string p = path("stale.dbf");
  put(p, std::string(64 * 1024, 'a'));
  FILE4 f;
  ASSERT_EQ(file4open(&f, &c4, p.c_str(), 1), 0);
  std::vector<char> buffer(16 * 1024);
  FILE4SEQ_READ r;
  // A 16 KiB buffer split into two 8 KiB halves; reading 4096 starts the second half's prefetch.
  ASSERT_EQ(file4seqReadInit(&r, &f, 0, buffer.data(), static_cast<unsigned>(buffer.size())), 0);
  std::vector<char> got(64 * 1024);
  ASSERT_EQ(file4seqReadAll(&r, got.data(), 4096), 0);
  // The second half (bytes 8192..16383) is being read ahead; overwrite part of it.
  ASSERT_EQ(file4write(&f, 9000, "bbbb", 4), 0);
  // The remaining 60 KiB make up the whole 64 KiB file, including the overwritten bytes at 9000.
  ASSERT_EQ(file4seqReadAll(&r, got.data() + 4096, 60 * 1024), 0);
  std::string expected(64 * 1024, 'a');
  expected.replace(9000, 4, "bbbb");
  EXPECT_EQ(std::string(got.data(), got.size()), expected);
  file4seqReadInitDo(&r);
  file4close(&f);
}

}  // namespace
