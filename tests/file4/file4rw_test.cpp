// Reads, writes and lengths: short reads against file4readAll and its description, lengths of
// buffered files, large reads beside the cache, and writes that reach past 4 GiB leaving the cache.
#include <vector>

#include "engine/code4/error4loc.h"
#include "engine/file4/file4layer.h"
#include "tests/file4/file4_fixture.h"

namespace {

// A file's worth of letters repeating with the given period, so that a misplaced byte shows.
std::string patterned(size_t size, int period) {
  // Each byte is 'a' plus its index modulo the period, so with period 23 byte 24 is 'b'; a block
  // landing at any shift that is not a multiple of the period shows up as wrong letters.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % period);
  return bytes;
}

TEST_F(File4Test, ShortReadCountsAndReadAllRaisesWithPositionAndLength) {
  const std::string p = path("five.dbf");
  put(p, "abcde");
  const std::string logPath = path("errors.txt");
  ASSERT_EQ(error4logOpen(&c4, logPath.c_str(), 1), 0);
  // The same checks run once unbuffered and once buffered, and the log must afterwards hold the
  // readAll entry.
  for (int buffered : {0, 1}) {
    FILE4 f;
    ASSERT_EQ(file4open(&f, &c4, p.c_str(), 1), 0);
    ASSERT_EQ(file4optimize(&f, buffered, 0, 0, 0), 0);
    EXPECT_EQ(f.buffered, buffered);
    char buf[10] = {};
    // file4read returns the count it got rather than raising: 5 bytes asked as 10 at 0 gives 5, at
    // 3 gives 2, at 9 past the end gives 0, and errorCode stays 0 throughout.
    EXPECT_EQ(file4read(&f, 0, buf, 10), 5u);
    EXPECT_EQ(std::string(buf, 5), "abcde");
    EXPECT_EQ(file4read(&f, 3, buf, 10), 2u);
    EXPECT_EQ(file4read(&f, 9, buf, 10), 0u);
    EXPECT_EQ(c4.errorCode, 0);
    // file4readAll treats any short read as E4_READ and records the location code in errorCode2.
    EXPECT_EQ(file4readAll(&f, 0, buf, 10), E4_READ);
    EXPECT_EQ(c4.errorCode2, L4_FILE4READERROR);
    EXPECT_EQ(file4read(&f, 0, buf, 1), 0u);  // nothing while the error stands
    // Clearing the error lets reads go through again; 4 bytes at 1 end exactly at byte 5, so
    // readAll succeeds.
    error4set(&c4, 0);
    EXPECT_EQ(file4readAll(&f, 1, buf, 4), 0);
    file4close(&f);
  }
  error4logClose(&c4);
  const std::string log = disk(logPath);
  // The failing call's position 0 and length 10, each right-aligned in a 19-character field (18
  // spaces plus "0", 17 spaces plus "10").
  const std::string where = std::string(18, ' ') + "0" + " " + std::string(17, ' ') + "10";
  EXPECT_NE(log.find("Reading File\r\n     90412\r\nfile4readError\r\n" + p + "\r\n" + where + "\r\nfile4readAll\r\n"),
            std::string::npos)
      << log;
}

TEST_F(File4Test, LengthFollowsWritesAndCutsInEveryMode) {
  struct Case {
    unsigned char accessMode;
    int optimize;
    bool bufferWrites;
  };
  // Only the exclusive, buffered case turns on write buffering, which the check below confirms for
  // each case.
  const Case cases[] = {{OPEN4_DENY_NONE, 0, false}, {OPEN4_DENY_NONE, 1, false}, {OPEN4_DENY_RW, 1, true}};
  for (const Case& c : cases) {
    // Each pass creates the file again on the same path.
    const std::string p = path("len.dbf");
    c4.accessMode = c.accessMode;
    c4.safety = 0;
    FILE4 f;
    ASSERT_EQ(file4create(&f, &c4, p.c_str(), 1), 0);
    ASSERT_EQ(file4optimize(&f, c.optimize, 0, 0, 0), 0);
    EXPECT_EQ(f.bufferWrites != 0, c.bufferWrites);
    EXPECT_EQ(file4len(&f), 0u);
    ASSERT_EQ(file4write(&f, 6000, "xyz", 3), 0);
    // A 3-byte write at 6000 into an empty file makes the length 6003 before anything need reach
    // the disk.
    EXPECT_EQ(file4len(&f), 6003u);
    // Cutting to 6001 keeps only the "x"; stretching to 9000 afterwards must fill with zeros, not
    // bring "yz" back.
    ASSERT_EQ(file4lenSet(&f, 6001), 0);
    EXPECT_EQ(file4len(&f), 6001u);
    ASSERT_EQ(file4lenSet(&f, 9000), 0);
    char buf[3] = {1, 1, 1};
    EXPECT_EQ(file4read(&f, 6000, buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), std::string("x\0\0", 3));  // the cut byte does not come back
    ASSERT_EQ(file4flush(&f), 0);
    // After the flush the disk holds all 9000 bytes even in the write-buffered case.
    EXPECT_EQ(disk(p).size(), 9000u);
    EXPECT_EQ(file4close(&f), 0);
    const std::string content = disk(p);
    // Byte 5999 is part of the zero gap in front of the write.
    EXPECT_EQ(content.substr(5999, 4), std::string("\0x\0\0", 4));
  }
}

TEST_F(File4Test, RefreshShowsWhatOthersWroteToASharedFile) {
  const std::string p = path("shared.dbf");
  put(p, "aaaa");
  FILE4 mine, theirs;
  ASSERT_EQ(file4open(&mine, &c4, p.c_str(), 1), 0);
  ASSERT_EQ(file4open(&theirs, &c4, p.c_str(), 1), 0);
  ASSERT_EQ(file4optimize(&mine, 1, 0, 0, 0), 0);
  char buf[4];
  ASSERT_EQ(file4readAll(&mine, 0, buf, 4), 0);
  // The second handle is unbuffered, so this write goes to the file and leaves the first handle's
  // cached block unchanged.
  ASSERT_EQ(file4write(&theirs, 0, "bbbb", 4), 0);
  ASSERT_EQ(file4readAll(&mine, 0, buf, 4), 0);
  EXPECT_EQ(std::string(buf, 4), "aaaa");  // still the cached block
  // Refresh makes the first handle read the file again instead of its cached block.
  ASSERT_EQ(file4refresh(&mine), 0);
  ASSERT_EQ(file4readAll(&mine, 0, buf, 4), 0);
  EXPECT_EQ(std::string(buf, 4), "bbbb");
  file4close(&theirs);
  file4close(&mine);
}

TEST_F(File4Test, BufferedScanReadsAheadAndSeesWritesAhead) {
  for (unsigned char accessMode : {OPEN4_DENY_NONE, OPEN4_DENY_RW}) {
    const std::string p = path("scan.dbf");
    std::string expected = patterned(1 << 20, 23);
    put(p, expected);
    c4.accessMode = accessMode;
    FILE4 f;
    ASSERT_EQ(file4open(&f, &c4, p.c_str(), 1), 0);
    ASSERT_EQ(file4optimize(&f, 1, 0, 0, 0), 0);
    std::vector<char> got(4096);
    for (size_t at = 0; at < expected.size(); at += got.size()) {
      // The reader steps 4096 bytes at a time, so this fires at 8192 + k·65536; with ahead = at +
      // 70000 the write fits for k = 0..14 and is skipped at k = 15, where 1061232 is past the
      // 1048576-byte end.
      if (at % (64 * 1024) == 8192) {
        // Ahead of the reader, likely inside a run being read ahead.
        const size_t ahead = at + 70000;
        if (ahead + 3 <= expected.size()) {
          ASSERT_EQ(file4write(&f, ahead, "XYZ", 3), 0);
          expected.replace(ahead, 3, "XYZ");
        }
      }
      ASSERT_EQ(file4readAll(&f, at, got.data(), static_cast<unsigned>(got.size())), 0);
      ASSERT_EQ(std::string(got.data(), got.size()), expected.substr(at, got.size())) << at;
    }
    EXPECT_NE(f.buffers->readAheadBuffer, nullptr);  // the scan was read ahead
    // Cut then stretched: reading 20 at 299990 gives 10 pattern bytes followed by 10 zeros.
    ASSERT_EQ(file4lenSet(&f, 300000), 0);
    ASSERT_EQ(file4lenSet(&f, 400000), 0);
    ASSERT_EQ(file4readAll(&f, 299990, got.data(), 20), 0);
    EXPECT_EQ(std::string(got.data(), 20), expected.substr(299990, 10) + std::string(10, '\0'));
    ASSERT_EQ(file4close(&f), 0);
    EXPECT_EQ(disk(p), expected.substr(0, 300000) + std::string(100000, '\0'));
  }
}

// Large reads that find none of their blocks cached go to the file; every large read must still see
// what the cache holds: changed blocks, a length cut or stretched in memory, writes past the end.
TEST_F(File4Test, LargeReadsSeeWhatTheCacheHolds) {
  for (unsigned char accessMode : {OPEN4_DENY_NONE, OPEN4_DENY_RW}) {
    const std::string p = path("large.dbf");
    std::string expected = patterned(256 * 1024, 19);
    put(p, expected);
    c4.accessMode = accessMode;
    FILE4 f;
    ASSERT_EQ(file4open(&f, &c4, p.c_str(), 1), 0);
    ASSERT_EQ(file4optimize(&f, 1, 0, 0, 0), 0);
    auto write = [&](size_t at, const std::string& text) {
      ASSERT_EQ(file4write(&f, at, text.data(), static_cast<unsigned>(text.size())), 0);
      // Writes past the end grow the expected copy with zeros, matching the gap the file gets.
      if (expected.size() < at + text.size()) expected.resize(at + text.size(), '\0');
      expected.replace(at, text.size(), text);
    };
    std::vector<char> got(64 * 1024);
    auto check = [&](size_t at, size_t len, const char* what) {
      // The read may come back short near the end; substr clamps the same way, so only the bytes
      // that exist are compared.
      const unsigned n = file4read(&f, at, got.data(), static_cast<unsigned>(len));
      EXPECT_EQ(std::string(got.data(), n), expected.substr(at, len)) << what;
    };
    check(128 * 1024, got.size(), "nothing cached");
    check(140000, 100, "a small read caches its block");
    write(139400, "in the cached block");
    check(139300, got.size(), "a cached block at the start");
    write(20000, "changed in a block");
    check(0, got.size(), "a changed block inside");
    // The offset is taken before the write: 262144 + 5000 = 267144, leaving a zero gap of 5000.
    write(expected.size() + 5000, "past the end");
    // At 267156 − 40000 only 40000 of the 60000 asked exist, so the read is short and must include
    // the gap and the text.
    check(expected.size() - 40000, 60000, "writes past the end");
    ASSERT_EQ(file4lenSet(&f, expected.size() + 30000), 0);
    expected.resize(expected.size() + 30000, '\0');
    check(expected.size() - 50000, 50000, "a stretched length");
    ASSERT_EQ(file4lenSet(&f, expected.size() + 80000), 0);
    expected.resize(expected.size() + 80000, '\0');
    check(expected.size() - 40000, 40000, "a stretched length with nothing cached");
    // Cutting to 100000 leaves 30000 bytes past 70000 for the 64 KiB read.
    ASSERT_EQ(file4lenSet(&f, 100000), 0);
    expected.resize(100000);
    check(70000, got.size(), "a cut length");
    ASSERT_EQ(file4close(&f), 0);
    EXPECT_EQ(disk(p), expected);
  }
}

}  // namespace
