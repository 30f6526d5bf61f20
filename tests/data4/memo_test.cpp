// Memo files: block allocation and in-place reuse byte for byte, lazy reads, memos carried by
// appended copies, FoxPro 2.x text references, and damaged references refused without reading
// outside the file.
#include <cstring>

#include "engine/code4/error4loc.h"
#include "tests/data4/data4_fixture.h"

namespace {

// Each table has a 4-digit ID and a memo TEXT. The default compatibility 30 gives binary memo
// references; table(25) gives the 2.x style.
class D4MemoTest : public Data4Test {
 protected:
  DATA4* table(short compatibility = 30) {
    return create("m.dbf", {{"ID", 'N', 4}, {"TEXT", 'M'}}, compatibility);
  }
  FIELD4* memo(DATA4* d) { return d4field(d, "TEXT"); }
  // Appends a record whose memo holds the bytes of text.
  int appendMemo(DATA4* d, const std::string& text) {
    // Only d4append's result is returned. The results of the start, blank and assign steps are not
    // checked.
    d4appendStart(d, 0);
    d4blank(d);
    f4memoAssignN(memo(d), text.data(), static_cast<unsigned>(text.size()));
    return d4append(d);
  }
  Bytes fpt() { return readFile(path("m.fpt")); }
  // Builds the string from the pointer and the length, so the memo need not be terminated and
  // embedded zero bytes are kept.
  static std::string text(FIELD4* f) { return std::string(f4memoPtr(f), f4memoLen(f)); }
};

TEST_F(D4MemoTest, AllocationAndReuseByteForByte) {
  DATA4* d = table();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4appendStart(d, 0), 0);
  d4blank(d);
  ASSERT_EQ(f4memoAssign(memo(d), u"abc"), 0);
  ASSERT_EQ(d4append(d), 0);
  EXPECT_EQ(f4long(memo(d)), 1);
  Bytes m = fpt();
  // Blocks are 512 bytes, so block 0 is the header and block 1 holds the memo. The header's first
  // big-endian word is the next free block, 2. Block 1 starts with the word 1, then the length 6
  // (u"abc" as UTF-16LE), and the text begins at 520.
  ASSERT_EQ(m.size(), 1024u);
  EXPECT_EQ(be32(m, 0), 2u);
  EXPECT_EQ(be32(m, 512), 1u);
  EXPECT_EQ(be32(m, 516), 6u);
  EXPECT_EQ(std::memcmp(&m[520], "a\0b\0c\0", 6), 0);

  // Four characters still fit in block 1.
  ASSERT_EQ(f4memoAssign(memo(d), u"abcd"), 0);
  ASSERT_EQ(d4write(d, -1), 0);
  EXPECT_EQ(f4long(memo(d)), 1);
  m = fpt();
  EXPECT_EQ(m.size(), 1024u);
  EXPECT_EQ(be32(m, 0), 2u);
  // After the rewrite in place the length is 8, while the size and the next-free word stay the
  // same.
  EXPECT_EQ(be32(m, 516), 8u);

  // 600 bytes need two blocks: new ones at 2, next free 4.
  ASSERT_EQ(f4memoAssignN(memo(d), std::string(600, 'x').c_str(), 600), 0);
  ASSERT_EQ(d4write(d, -1), 0);
  EXPECT_EQ(f4long(memo(d)), 2);
  m = fpt();
  EXPECT_EQ(be32(m, 0), 4u);
  EXPECT_EQ(m.size(), 2048u);
  // 600 bytes plus the 8-byte block header need two blocks, so they go to blocks 2 and 3 at the
  // end rather than into block 1. The file becomes 4 blocks, 2048 bytes.
  EXPECT_EQ(be32(m, 1024 + 4), 600u);

  // An empty memo leaves the field at 0 and writes nothing.
  ASSERT_EQ(f4memoAssignN(memo(d), "", 0), 0);
  ASSERT_EQ(d4write(d, -1), 0);
  EXPECT_EQ(f4long(memo(d)), 0);
  // Neither block 1 nor blocks 2 and 3 are released: the file, and its next-free word of 4, stay
  // unchanged.
  EXPECT_EQ(fpt(), m);
  d4close(d);
}

TEST_F(D4MemoTest, LazyReadAfterReopen) {
  DATA4* d = table();
  ASSERT_NE(d, nullptr);
  for (const char* s : {"first", "", "third memo"}) ASSERT_EQ(appendMemo(d, s), 0);
  ASSERT_EQ(d4close(d), 0);
  d = d4open(&c4, path("m.dbf").c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4go(d, 3), 0);
  // After a reopen and d4go the memo is not read until asked for. mustRead is 1 before the first
  // read and 0 after it.
  EXPECT_EQ(d->memoFields[0].mustRead, 1);
  EXPECT_EQ(text(memo(d)), "third memo");
  EXPECT_EQ(d->memoFields[0].mustRead, 0);
  ASSERT_EQ(d4go(d, 2), 0);
  // Record 2's empty memo has length 0 and still points at a zero byte.
  EXPECT_EQ(f4memoLen(memo(d)), 0u);
  EXPECT_EQ(f4memoStr(memo(d))[0], 0);
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(text(memo(d)), "first");
  EXPECT_EQ(f4memoFree(memo(d)), 0);
  EXPECT_EQ(text(memo(d)), "first") << "read again after the buffer was freed";
  d4close(d);
}

TEST_F(D4MemoTest, AppendedCopiesGetTheirOwnBlocks) {
  DATA4* d = table();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(appendMemo(d, "shared?"), 0);
  // With useMemo the copy carries the memo text in new blocks.
  ASSERT_EQ(d4appendStart(d, 1), 0);
  ASSERT_EQ(d4append(d), 0);
  // Record 1 owns block 1, and the copy gets block 2. The plain append below then gets block 3.
  EXPECT_EQ(f4long(memo(d)), 2);
  EXPECT_EQ(text(memo(d)), "shared?");
  // Without d4appendStart the record as read still points at record 1's block: it is copied.
  ASSERT_EQ(d4go(d, 1), 0);
  ASSERT_EQ(d4append(d), 0);
  EXPECT_EQ(f4long(memo(d)), 3);
  // Rewriting record 3 in place leaves record 1 alone.
  f4memoAssignN(memo(d), "changed", 7);
  ASSERT_EQ(d4write(d, -1), 0);
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(text(memo(d)), "shared?");
  // d4appendStart(0) starts empty.
  ASSERT_EQ(d4appendStart(d, 0), 0);
  EXPECT_EQ(f4long(memo(d)), 0);
  ASSERT_EQ(d4append(d), 0);
  EXPECT_EQ(f4memoLen(memo(d)), 0u);
  d4close(d);
}

TEST_F(D4MemoTest, StaleReferenceInTheBufferIsNotWritten) {
  DATA4* d = table();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(appendMemo(d, "keep"), 0);
  ASSERT_EQ(d4go(d, 1), 0);
  // A caller scribbles another block number into the reference; the write restores it.
  f4assignLong(memo(d), 77);
  f4assignLong(d4field(d, "ID"), 5);
  ASSERT_EQ(d4write(d, -1), 0);
  // The ID change is written, but the reference goes back to 1, not the 77 scribbled into the
  // buffer.
  EXPECT_EQ(f4long(memo(d)), 1);
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(text(memo(d)), "keep");
  // d4blank empties the memo of an existing record.
  d4blank(d);
  ASSERT_EQ(d4write(d, -1), 0);
  EXPECT_EQ(f4long(memo(d)), 0);
  d4close(d);
}

TEST_F(D4MemoTest, FoxPro2xTextReferencesAndSmallBlocks) {
  // Set before create, 64-byte blocks make the 512-byte header 8 blocks, so the next free block is
  // 8. 100 bytes plus the 8-byte block header need 2 blocks, 8 and 9, which leaves next free at 10
  // and the file at 640 bytes.
  c4.memSizeMemo = 64;
  DATA4* d = table(25);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(be32(fpt(), 0), 8u);
  ASSERT_EQ(appendMemo(d, std::string(100, 'q')), 0);
  // In this style the reference is stored as ten right-aligned digits, not as binary.
  EXPECT_EQ(std::string(f4ptr(memo(d)), 10), "         8");
  EXPECT_EQ(be32(fpt(), 0), 10u);
  EXPECT_EQ(fpt().size(), 640u);
  d4close(d);
  d = d4open(&c4, path("m.dbf").c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(text(memo(d)), std::string(100, 'q'));
  d4close(d);
}

struct MemoDamage {
  const char* what;
  // Stored as 4 little-endian bytes at the TEXT field of record 1.
  uint32_t reference;  // written into record 1
  uint32_t length;     // written into the block header at block 1 (0: left alone)
  int code;
};

class D4MemoDamageTest : public D4MemoTest, public ::testing::WithParamInterface<MemoDamage> {};

TEST_P(D4MemoDamageTest, RefusedWithoutReadingOutside) {
  const MemoDamage& md = GetParam();
  DATA4* d = table();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(appendMemo(d, "abc"), 0);
  ASSERT_EQ(d4close(d), 0);
  Bytes dbf = readFile(path("m.dbf"));
  // The header length is read from bytes 8-9, then 1 is added for the deletion byte and 4 to skip
  // ID, giving the offset of TEXT in record 1.
  const size_t ref = le16(dbf, 8) + 1 + 4;
  for (int i = 0; i < 4; ++i) dbf[ref + i] = static_cast<unsigned char>(md.reference >> (8 * i));
  writeFile(path("m.dbf"), dbf);
  if (md.length) {
    Bytes m = fpt();
    // The length word in block 1's header is big-endian, at 512 + 4.
    for (int i = 0; i < 4; ++i) m[516 + i] = static_cast<unsigned char>(md.length >> (24 - 8 * i));
    writeFile(path("m.fpt"), m);
  }
  d = d4open(&c4, path("m.dbf").c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4go(d, 1), 0);
  // Every damaged reference reads as an empty memo with a zero byte at its pointer. Reference 0 is
  // plain empty and sets no error.
  EXPECT_EQ(f4memoLen(memo(d)), 0u) << md.what;
  EXPECT_EQ(takeError(), md.code) << md.what;
  EXPECT_EQ(f4memoPtr(memo(d))[0], 0) << md.what;
  takeError();
  d4close(d);
}

INSTANTIATE_TEST_SUITE_P(
    References, D4MemoDamageTest,
    ::testing::Values(MemoDamage{"block past the end", 5, 0, E4_MEMO_CORRUPT},
                      MemoDamage{"huge block number", 0xFFFFFFF0u, 0, E4_MEMO_CORRUPT},
                      MemoDamage{"reference 0 is an empty memo", 0, 0, 0},
                      MemoDamage{"length past the end", 1, 600, E4_MEMO_CORRUPT},
                      MemoDamage{"huge length", 1, 0xFFFFFFF0u, E4_MEMO_CORRUPT}),
    CaseName());

TEST_F(D4MemoTest, DamagedNextFreeCounterAllocatesAtTheEnd) {
  DATA4* d = table();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(appendMemo(d, "one"), 0);
  ASSERT_EQ(d4close(d), 0);
  for (uint32_t counter : {0x20000000u, 0u}) {
    Bytes m = fpt();
    // The counter is written big-endian into the header's first word.
    for (int i = 0; i < 4; ++i) m[i] = static_cast<unsigned char>(counter >> (24 - 8 * i));
    writeFile(path("m.fpt"), m);
    d = d4open(&c4, path("m.dbf").c_str());
    ASSERT_NE(d, nullptr);
    // The counter is ignored in favor of the file size. 1024 bytes gives block 2 and counter 3.
    // The second pass starts from 1536 bytes, giving block 3 and counter 4.
    const long expectBlock = static_cast<long>(m.size() / 512);
    ASSERT_EQ(appendMemo(d, "two"), 0);
    EXPECT_EQ(f4long(memo(d)), expectBlock) << counter;
    ASSERT_EQ(d4close(d), 0);
    EXPECT_EQ(fpt().size(), m.size() + 512) << counter;
    EXPECT_EQ(be32(fpt(), 0), static_cast<uint32_t>(expectBlock + 1)) << counter;
  }
}

TEST_F(D4MemoTest, SizesRefusedAsArguments) {
  DATA4* d = table();
  ASSERT_NE(d, nullptr);
  d4appendBlank(d);
  // The huge size is refused with E4_PARM and the memo-size code. f4memoSetLen(5) then gives
  // length 5 with a terminator at [5]. The write allocates block 1 for those bytes.
  EXPECT_EQ(f4memoAssignN(memo(d), "x", 0xFFFFFF80u), E4_PARM);
  EXPECT_EQ(c4.errorCode2, L4_DESC_MEMO_SIZE);
  takeError();
  EXPECT_EQ(f4memoSetLen(memo(d), 5), 0);
  EXPECT_EQ(f4memoLen(memo(d)), 5u);
  EXPECT_EQ(f4memoPtr(memo(d))[5], 0);
  ASSERT_EQ(d4write(d, -1), 0);
  EXPECT_EQ(f4long(memo(d)), 1);
  d4close(d);
}

}  // namespace
