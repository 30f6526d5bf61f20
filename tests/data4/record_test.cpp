// Record access: appended bytes in both styles, positioning (go, top, bottom, skip, eof), implicit
// writes when moving, the changed flag, refusals, and the lock ranges seen from another handle.
#include <cstring>
#include <memory>

#include "engine/code4/error4loc.h"
#include "platform/env.h"
#include "tests/data4/data4_fixture.h"

namespace {

using veld::platform::Env;
using veld::platform::SysError;

// Adds two helpers to the shared fixture: numbered builds a small table with known values in V,
// and value reads V from the current record.
class D4RecordTest : public Data4Test {
 protected:
  // A table of n records whose number field V holds 10, 20, 30, ... (I in Visual FoxPro style,
  // N(9) in FoxPro 2.x style).
  DATA4* numbered(int n, short compatibility = 30) {
    DATA4* d = compatibility == 30 ? create("n.dbf", {{"V", 'I'}, {"T", 'C', 4}}, compatibility)
                                   : create("n.dbf", {{"V", 'N', 9}}, compatibility);
    if (!d) return nullptr;
    for (int i = 1; i <= n; ++i) {
      d4appendStart(d, 0);
      d4blank(d);
      // Record i holds 10 * i, so record 3 holds 30 and a full pass over n records sums to 10 *
      // n(n + 1) / 2.
      f4assignLong(d4field(d, "V"), 10 * i);
      if (d4append(d) != 0) return nullptr;
    }
    return d;
  }
  long value(DATA4* d) { return f4long(d4field(d, "V")); }
};

// d4appendBlank writes one blank record and leaves it current as record 1. In this style nothing
// follows the last record.
TEST_F(D4RecordTest, AppendBlankWritesTheBlankRecordWithoutEofByte) {
  DATA4* d = create("b.dbf", {{"I", 'I'}, {"B", 'B'}, {"C", 'C', 24}});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4appendBlank(d), 0);
  EXPECT_EQ(d4recNo(d), 1);
  ASSERT_EQ(d4close(d), 0);
  const Bytes b = readFile(path("b.dbf"));
  // The header is three 32-byte field descriptors, plus 33, plus 263 bytes.
  const size_t header = 32 * 3 + 33 + 263;
  // The record takes 37 bytes: 1 deletion byte + 4 (I) + 8 (B) + 24 (C). No 0x1A byte is added
  // after it.
  ASSERT_EQ(b.size(), header + 37);
  EXPECT_EQ(le32(b, 4), 1u);
  EXPECT_EQ(b[header], ' ');
  for (size_t i = 1; i <= 12; ++i) EXPECT_EQ(b[header + i], 0) << i;
  for (size_t i = 13; i < 37; ++i) EXPECT_EQ(b[header + i], ' ') << i;
}

// The FoxPro 2.x header has one field descriptor plus 33 bytes. Each record is 10 bytes and the
// file ends with 0x1A, so 2 records give header + 21.
TEST_F(D4RecordTest, FoxPro2xAppendKeepsTheEofByte) {
  DATA4* d = numbered(2, 25);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4close(d), 0);
  const Bytes b = readFile(path("n.dbf"));
  const size_t header = 32 * 1 + 33;
  ASSERT_EQ(b.size(), header + 2 * 10 + 1);
  EXPECT_EQ(b.back(), 0x1A);
  // The first record is its blank deletion byte followed by 10 right-aligned in nine characters,
  // giving eight spaces and then "10".
  EXPECT_EQ(std::string(b.begin() + header, b.begin() + header + 10), "        10");
}

TEST_F(D4RecordTest, PositioningInRecordOrder) {
  DATA4* d = numbered(3);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4top(d), 0);
  EXPECT_EQ(value(d), 10);
  EXPECT_EQ(d4skip(d, 1), 0);
  EXPECT_EQ(value(d), 20);
  // From record 2, skipping 5 overshoots the three records. The handle lands at eof with recNo at
  // count + 1 = 4, and further skips keep returning R4_EOF.
  EXPECT_EQ(d4skip(d, 5), R4_EOF);
  EXPECT_EQ(d4eof(d), 1);
  EXPECT_EQ(d4recNo(d), 4);
  EXPECT_EQ(d4skip(d, 1), R4_EOF);
  // A skip of -1 from eof lands on the last record, 30.
  EXPECT_EQ(d4skip(d, -1), 0);
  EXPECT_EQ(value(d), 30);
  // Overshooting backwards stops on record 1 with bof set and returns R4_BOF rather than moving
  // before the first record.
  EXPECT_EQ(d4skip(d, -7), R4_BOF);
  EXPECT_EQ(d4bof(d), 1);
  EXPECT_EQ(d4recNo(d), 1);
  EXPECT_EQ(d4skip(d, -1), R4_BOF);
  EXPECT_EQ(d4bottom(d), 0);
  EXPECT_EQ(value(d), 30);
  // d4goEof positions past the last record (recNo 4 for 3 records) and returns R4_EOF.
  EXPECT_EQ(d4goEof(d), R4_EOF);
  EXPECT_EQ(d4recNo(d), 4);
  EXPECT_EQ(d4close(d), 0);
}

// With no records, top, bottom and goEof all report R4_EOF and both bof and eof are set.
TEST_F(D4RecordTest, EmptyTableIsAtBothEnds) {
  DATA4* d = create("e.dbf", {{"V", 'I'}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4top(d), R4_EOF);
  EXPECT_EQ(d4bof(d), 1);
  EXPECT_EQ(d4eof(d), 1);
  EXPECT_EQ(d4bottom(d), R4_EOF);
  EXPECT_EQ(d4goEof(d), R4_EOF);
  EXPECT_EQ(d4bof(d), 1);
  d4close(d);
}

TEST_F(D4RecordTest, GoPastTheCount) {
  DATA4* d = numbered(2);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4go(d, 2), 0);
  // Going to record 3 of 2 is a read error: E4_READ with location L4_D4GO. It also leaves recNo at
  // -1 and blanks the record buffer.
  EXPECT_EQ(d4go(d, 3), E4_READ);
  EXPECT_EQ(takeError(), E4_READ);
  EXPECT_EQ(c4.errorCode2, L4_D4GO);
  EXPECT_EQ(d4recNo(d), -1);
  EXPECT_EQ(std::memcmp(d->record, d->recordBlank, d->dataFile->recLen), 0);
  // With errGo cleared, an out-of-range record number, including 0, returns R4_ENTRY quietly and
  // sets no error code.
  c4.errGo = 0;
  EXPECT_EQ(d4go(d, 99), R4_ENTRY);
  EXPECT_EQ(c4.errorCode, 0);
  EXPECT_EQ(d4go(d, 0), R4_ENTRY);
  d4close(d);
}

TEST_F(D4RecordTest, ChangedRecordIsWrittenWhenMovingAndClosing) {
  DATA4* d = numbered(3);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4go(d, 2), 0);
  // A flag of -1 only queries the changed state; it neither sets nor clears it.
  EXPECT_EQ(d4changed(d, -1), 0);
  f4assignLong(d4field(d, "V"), 222);
  EXPECT_EQ(d4changed(d, -1), 1);
  EXPECT_EQ(d4changed(d, -1), 1) << "reading leaves the flag";
  // Moving to record 3 writes the change to record 2, and d4close writes the change to record 3.
  // Reopening shows 10, 222, 333.
  ASSERT_EQ(d4go(d, 3), 0);
  f4assignLong(d4field(d, "V"), 333);
  ASSERT_EQ(d4close(d), 0);
  d = d4open(&c4, path("n.dbf").c_str());
  ASSERT_NE(d, nullptr);
  const long expect[3] = {10, 222, 333};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(d4go(d, i), 0);
    EXPECT_EQ(value(d), expect[i - 1]);
  }
  // d4changed(0) drops a change.
  f4assignLong(d4field(d, "V"), 999);
  // Clearing the flag discards the pending 999, so moving away writes nothing and record 3 still
  // reads 333.
  d4changed(d, 0);
  ASSERT_EQ(d4go(d, 1), 0);
  ASSERT_EQ(d4go(d, 3), 0);
  EXPECT_EQ(value(d), 333);
  d4close(d);
}

TEST_F(D4RecordTest, AppendWithoutBlankAppendsTheBuffer) {
  DATA4* d = numbered(2);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4go(d, 2), 0);
  // d4appendStart with 0 keeps the current buffer, so the appended record 3 is a copy of record 2
  // (V = 20).
  ASSERT_EQ(d4appendStart(d, 0), 0);
  ASSERT_EQ(d4append(d), 0);
  EXPECT_EQ(d4recNo(d), 3);
  ASSERT_EQ(d4go(d, 3), 0);
  EXPECT_EQ(value(d), 20);
  // A changed buffer after d4appendStart is not written over the record it came from.
  ASSERT_EQ(d4go(d, 1), 0);
  // After appendStart the buffer is no longer tied to record 1. The 77 is neither written back to
  // record 1 nor appended, so record 1 stays 10 and the count stays 3.
  ASSERT_EQ(d4appendStart(d, 0), 0);
  f4assignLong(d4field(d, "V"), 77);
  ASSERT_EQ(d4go(d, 2), 0);
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(value(d), 10);
  EXPECT_EQ(d4recCount(d), 3);
  d4close(d);
}

TEST_F(D4RecordTest, ReadAheadSeesWritesOfEveryHandle) {
  DATA4* d = numbered(300);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4close(d), 0);
  // With singleOpen cleared, the same file can be opened through two handles in this process.
  c4.accessMode = OPEN4_DENY_RW;
  c4.singleOpen = 0;
  DATA4* a = d4open(&c4, path("n.dbf").c_str());
  DATA4* b = d4open(&c4, path("n.dbf").c_str());
  ASSERT_TRUE(a && b);
  long sum = 0;
  // 10 * 300 * 301 / 2 = 451500, the sum of 10, 20, ..., 3000.
  for (int rc = d4top(a); rc == 0; rc = d4skip(a, 1)) sum += value(a);
  EXPECT_EQ(sum, 10 * 300 * 301 / 2);
  ASSERT_EQ(d4top(a), 0);
  // Handle b rewrites record 2 after a has already read the whole table. a's next skip must still
  // see -1, not a value it read earlier.
  ASSERT_EQ(d4go(b, 2), 0);
  f4assignLong(d4field(b, "V"), -1);
  ASSERT_EQ(d4write(b, -1), 0);
  ASSERT_EQ(d4skip(a, 1), 0);
  EXPECT_EQ(value(a), -1);
  // The blank record appended through b is visible to a at 301, with V reading as 0.
  ASSERT_EQ(d4appendBlank(b), 0);
  ASSERT_EQ(d4go(a, 301), 0);
  EXPECT_EQ(value(a), 0);
  d4close(b);
  d4close(a);
}

TEST_F(D4RecordTest, WriteRefusals) {
  DATA4* d = numbered(1);
  ASSERT_NE(d, nullptr);
  d4goEof(d);
  // At eof recNo is 2 (count + 1). Writing there fails with E4_WRITE and
  // L4_DESC_WRITE_NONEXISTENT; record 0 is E4_PARM; an explicit record 2 is also E4_WRITE.
  EXPECT_EQ(d4write(d, -1), E4_WRITE);
  EXPECT_EQ(c4.errorCode2, L4_DESC_WRITE_NONEXISTENT);
  takeError();
  EXPECT_EQ(d4write(d, 0), E4_PARM);
  takeError();
  EXPECT_EQ(d4write(d, 2), E4_WRITE);
  takeError();
  // A pending error makes operations refuse at once.
  c4.errorCode = -10;
  EXPECT_EQ(d4go(d, 1), -1);
  EXPECT_EQ(d4appendBlank(d), -1);
  takeError();
  ASSERT_EQ(d4close(d), 0);

  // In a read-only open, appendBlank, write and pack are each refused with E4_WRITE.
  c4.readOnly = 1;
  d = d4open(&c4, path("n.dbf").c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4appendBlank(d), E4_WRITE);
  EXPECT_EQ(c4.errorCode2, L4_DESC_WRITE_READ_ONLY);
  takeError();
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(d4write(d, 1), E4_WRITE);
  takeError();
  EXPECT_EQ(d4pack(d), E4_WRITE);
  takeError();
  // Clears any changed flag so that d4close has nothing to write to the read-only handle and
  // returns 0.
  d4changed(d, 0);
  EXPECT_EQ(d4close(d), 0);
}

// Whether another handle on the file can lock [pos, pos + len).
bool lockableElsewhere(const std::string& file, uint64_t pos, uint64_t len) {
  // Opens a separate File through Env, so its lock conflicts with locks held by the DATA4 handle.
  // A lock taken is released again so the probe leaves nothing held. A failed open also yields
  // false.
  std::unique_ptr<veld::platform::File> other;
  veld::platform::OpenOptions o;
  if (Env::current()->open(file, o, &other) != SysError::ok) return false;
  if (other->lock(pos, len) != SysError::ok) return false;
  other->unlock(pos, len);
  return true;
}

// appendPos is the byte locked by d4lockAppend. record2Pos is the byte locked for record 2 of this
// table.
struct LockCase {
  const char* what;
  short compatibility;
  uint64_t appendPos;
  uint64_t record2Pos;  // record 2 of a table with header h and record length 5
};

class D4LockRangeTest : public Data4Test, public ::testing::WithParamInterface<LockCase> {};

TEST_P(D4LockRangeTest, RangesOfTheTable) {
  const LockCase& lc = GetParam();
  DATA4* d = create("l.dbf", {{"V", 'C', 4}}, lc.compatibility);
  ASSERT_NE(d, nullptr);
  // Two blank records. The record length is 5: a deletion byte plus C(4).
  ASSERT_EQ(d4appendBlank(d), 0);
  ASSERT_EQ(d4appendBlank(d), 0);
  const std::string file = path("l.dbf");
  // The append byte is free before d4lockAppend and held after it.
  ASSERT_TRUE(lockableElsewhere(file, lc.appendPos, 1));
  ASSERT_EQ(d4lockAppend(d), 0);
  EXPECT_FALSE(lockableElsewhere(file, lc.appendPos, 1));
  // d4lock(2) holds exactly one byte at record2Pos; the next byte is still free, and record 1 does
  // not count as locked.
  ASSERT_EQ(d4lock(d, 2), 0);
  EXPECT_EQ(d4locked(d, 2), 1);
  EXPECT_EQ(d4locked(d, 1), 0);
  EXPECT_FALSE(lockableElsewhere(file, lc.record2Pos, 1));
  EXPECT_TRUE(lockableElsewhere(file, lc.record2Pos + 1, 1));
  // Appends under a held append lock update the header when the lock is released.
  ASSERT_EQ(d4appendBlank(d), 0);
  EXPECT_EQ(le32(readFile(file), 4), 2u);
  ASSERT_EQ(code4unlock(&c4), 0);
  EXPECT_EQ(le32(readFile(file), 4), 3u);
  EXPECT_TRUE(lockableElsewhere(file, lc.appendPos, 1));
  EXPECT_TRUE(lockableElsewhere(file, lc.record2Pos, 1));
  // d4lockFile holds both styles' lock areas at once and makes every record count as locked.
  ASSERT_EQ(d4lockFile(d), 0);
  EXPECT_FALSE(lockableElsewhere(file, 0x40000000ULL, 1));
  EXPECT_FALSE(lockableElsewhere(file, 0x7FFFFFFEULL, 1));
  EXPECT_EQ(d4locked(d, 1), 1);
  ASSERT_EQ(d4unlock(d), 0);
  // After d4unlock the whole span from 0x40000000 through 0x7FFFFFFE can be locked elsewhere.
  EXPECT_TRUE(lockableElsewhere(file, 0x40000000ULL, 0x3FFFFFFFULL));
  d4close(d);
}

// VFP locks count down from 0x7FFFFFFE, so record 2 is at 0x7FFFFFFC. FoxPro 2.x adds the record's
// file offset to 0x40000000: header 65 + (2 - 1) * 5 = 70.
INSTANTIATE_TEST_SUITE_P(Styles, D4LockRangeTest,
                         ::testing::Values(LockCase{"vfp", 30, 0x7FFFFFFEULL, 0x7FFFFFFEULL - 2},
                                           LockCase{"fox2x", 25, 0x40000000ULL, 0x40000000ULL + 32 + 33 + 5}),
                         CaseName());

}  // namespace
