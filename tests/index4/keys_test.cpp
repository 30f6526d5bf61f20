// The record-level key drivers and the build's sort: a refusal by a later tag undoes the earlier
// tags of an append or a write; the sort spills and merges into the same order as in memory; a
// build leaves the progress fraction at 1 and the counter at 0.
#include <algorithm>
#include <random>

#include "engine/sort4.h"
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

TEST_F(KeysTest, SortSpillsAndMergesInOrder) {
  std::mt19937 rng(5);
  std::vector<std::pair<uint32_t, long>> want;
  const size_t savedLimit = sort4memoryLimit();
  const unsigned savedPool = c4.memSizeSortPool;
  c4.memSizeSortPool = 2048;
  sort4memoryLimitSet(8192);
  SORT4 sort;
  ASSERT_EQ(sort4init(&sort, &c4, 4, 0), 0);
  for (long r = 1; r <= 5000; ++r) {
    const uint32_t k = rng() % 700;  // many equal keys
    const uint8_t key[4] = {static_cast<uint8_t>(k >> 24), static_cast<uint8_t>(k >> 16), static_cast<uint8_t>(k >> 8),
                            static_cast<uint8_t>(k)};
    ASSERT_EQ(sort4put(&sort, r, key, nullptr), 0);
    want.emplace_back(k, r);
  }
  std::sort(want.begin(), want.end());
  ASSERT_EQ(sort4getInit(&sort), 0);
  EXPECT_GE(sort4spools(&sort), 5u);
  std::vector<std::pair<uint32_t, long>> got;
  long rec = 0;
  void* key = nullptr;
  while (sort4get(&sort, &rec, &key, nullptr) == 0) {
    const uint8_t* k = static_cast<const uint8_t*>(key);
    got.emplace_back((uint32_t{k[0]} << 24) | (uint32_t{k[1]} << 16) | (uint32_t{k[2]} << 8) | k[3], rec);
  }
  EXPECT_EQ(sort4free(&sort), 0);
  sort4memoryLimitSet(savedLimit);
  c4.memSizeSortPool = savedPool;
  EXPECT_EQ(got, want);
}

TEST_F(KeysTest, BuildProgress) {
  table();
  EXPECT_EQ(c4.progress, 1.0);
  EXPECT_EQ(c4.buildInProgress, 0);
  EXPECT_EQ(c4.progressCount.load(), 0);
}

}  // namespace
