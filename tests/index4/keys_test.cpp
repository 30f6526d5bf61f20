// The record-level key drivers and the build's sort: a refusal by a later tag undoes the earlier
// tags of an append or a write; the sort spills and merges into the same order as in memory; a
// build leaves the progress fraction at 1 and the counter at 0.
#include <algorithm>
#include <random>
#include <string>

#include "engine/index4/sort4.h"
#include "tests/index4/index4_fixture.h"

namespace {

class KeysTest : public Index4Test {
 protected:
  // Tags N (duplicates allowed) before ID (unique 20), so that ID refuses after N took a key.
  void table() {
    data = createTable("k", {{"id", 'I', 4}, {"n", 'I', 4}});
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(append(data, {{"id", 1}, {"n", 10}}), 0);
    ASSERT_EQ(append(data, {{"id", 2}, {"n", 20}}), 0);
    index = createIndex(data, "k", {{"N", "n"}, {"ID", "id", nullptr, 20}});
    ASSERT_NE(index, nullptr);
  }
  void expectUnchanged() {
    EXPECT_EQ(entries(i4tag(index, "N")), (std::vector<Entry>{{intKey(10), 1}, {intKey(20), 2}}));
    EXPECT_EQ(entries(i4tag(index, "ID")), (std::vector<Entry>{{intKey(1), 1}, {intKey(2), 2}}));
    I4CHECK report;
    EXPECT_EQ(i4check(index, data, &report), 0) << report.problem;
  }

  DATA4* data = nullptr;
  INDEX4* index = nullptr;
};

TEST_F(KeysTest, RefusedAppendUndoesEarlierTags) {
  table();
  EXPECT_EQ(append(data, {{"id", 2}, {"n", 30}}), R4_UNIQUE);
  EXPECT_EQ(d4recCount(data), 2);
  expectUnchanged();
}

TEST_F(KeysTest, RefusedWriteRestoresEveryTag) {
  table();
  ASSERT_EQ(d4go(data, 1), 0);
  f4assignLong(d4field(data, "n"), 99);
  f4assignLong(d4field(data, "id"), 2);
  EXPECT_EQ(d4write(data, -1), R4_UNIQUE);
  d4changed(data, 0);
  expectUnchanged();
  // A write whose keys do not change leaves the nodes alone.
  ASSERT_EQ(d4go(data, 2), 0);
  ASSERT_EQ(i4flush(index), 0);
  const Bytes before = readFile(path("k.cdx"));
  f4assignLong(d4field(data, "n"), 20);
  ASSERT_EQ(d4write(data, -1), 0);
  ASSERT_EQ(i4flush(index), 0);
  EXPECT_TRUE(readFile(path("k.cdx")) == before);
}

// The sort returns (key, record) in order whichever way it goes: spilled and merged, or in memory
// by comparisons or by the byte-wise sort of short entries put with ascending record numbers.
TEST_F(KeysTest, SortReturnsEntriesInOrder) {
  struct Case {
    const char* what;
    unsigned keyLen;
    size_t spill;  // memory limit of a sort that spills (pool 2048 bytes); 0: in memory
    bool recordsAscending;
    long count;
    uint32_t distinct;  // few: many equal keys
  };
  const Case cases[] = {
      {"spilled and merged", 4, 8192, true, 5000, 700},
      // 4096 bytes are the pointer array alone: no block can be had, the array's tail holds entries
      {"spilled with no room for a block", 4, 4096, true, 5000, 700},
      {"spilled with no room for a block, long keys", 40, 4096, false, 3000, 1u << 30},
      {"in memory, short entries", 8, 0, true, 20000, 300},
      {"in memory, short entries, all distinct", 8, 0, true, 20000, 1u << 30},
      {"in memory, records out of order", 8, 0, false, 20000, 300},
      {"in memory, four-byte keys", 4, 0, true, 20000, 50},
      {"in memory, long keys", 20, 0, true, 20000, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(5);
    using Entry = std::pair<std::string, long>;  // keys compare as unsigned bytes
    std::vector<Entry> want;
    const size_t savedLimit = c4.memSortLimit;
    const unsigned savedPool = c4.memSizeSortPool;
    if (c.spill) {
      c4.memSizeSortPool = 2048;
      c4.memSortLimit = c.spill;
    }
    SORT4 sort;
    ASSERT_EQ(sort4init(&sort, &c4, c.keyLen, 0), 0);
    for (long i = 1; i <= c.count; ++i) {
      const long r = c.recordsAscending ? i : 1 + static_cast<long>((i * 7919) % c.count);
      const uint32_t k = rng() % c.distinct;
      std::string key(c.keyLen, '\0');
      for (unsigned b = 0; b < c.keyLen; ++b) key[b] = static_cast<char>(k >> (8 * (3 - b % 4)));
      ASSERT_EQ(sort4put(&sort, r, key.data(), nullptr), 0);
      want.emplace_back(key, r);
    }
    std::sort(want.begin(), want.end());
    ASSERT_EQ(sort4getInit(&sort), 0);
    if (c.spill) {
      EXPECT_GE(sort4spools(&sort), 5u);
    }
    std::vector<Entry> got;
    long rec = 0;
    void* key = nullptr;
    while (sort4get(&sort, &rec, &key, nullptr) == 0) {
      const uint8_t* k = static_cast<const uint8_t*>(key);
      got.emplace_back(std::string(reinterpret_cast<const char*>(k), c.keyLen), rec);
    }
    EXPECT_EQ(sort4free(&sort), 0);
    c4.memSortLimit = savedLimit;
    c4.memSizeSortPool = savedPool;
    EXPECT_TRUE(got == want);
  }
}

TEST_F(KeysTest, BuildProgress) {
  table();
  EXPECT_EQ(c4.progress, 1.0);
  EXPECT_EQ(c4.buildInProgress, 0);
  EXPECT_EQ(c4.progressCount.load(), 0);
}

}  // namespace
