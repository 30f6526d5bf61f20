// The tree under t4add and t4remove alone, against a std::set of (key, record): splits up to
// several levels, widening for large record numbers, emptied nodes on the free list and taken
// again, emptied roots, long keys whose branches hold two entries, and every unique setting.
#include <algorithm>
#include <random>
#include <set>

#include "engine/index4/index4low.h"
#include "tests/index4/index4_fixture.h"

namespace {

class TreeTest : public Index4Test {
 protected:
  // A tag over an empty table whose keys the test supplies itself.
  TAG4* emptyTag(const char* field, char type, unsigned short len) {
    data = createTable("t", {{field, type, len}});
    if (!data) return nullptr;
    index = createIndex(data, "t", {{"K", field}});
    return index ? i4tag(index, "K") : nullptr;
  }

  void expectSame(TAG4* tag, const std::set<Entry>& model) {
    const std::vector<Entry> got = entries(tag);
    const std::vector<Entry> want(model.begin(), model.end());
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    ASSERT_TRUE(got == want) << "tag holds " << got.size() << " entries, model " << want.size()
                             << ", first difference at " << i;
    I4CHECK report;
    ASSERT_EQ(i4check(tag->index, nullptr, &report), 0) << report.problem;
  }

  // Random operations on keys drawn by makeKey; returns the model at the end.
  std::set<Entry> churn(TAG4* tag, std::mt19937& rng, int ops, std::string (*makeKey)(std::mt19937&),
                        uint32_t maxRec, int removePercent, std::set<Entry> model = {}) {
    std::vector<Entry> present(model.begin(), model.end());
    for (int i = 0; i < ops; ++i) {
      if (!present.empty() && static_cast<int>(rng() % 100) < removePercent) {
        const size_t at = rng() % present.size();
        const Entry e = present[at];
        present[at] = present.back();
        present.pop_back();
        model.erase(e);
        EXPECT_EQ(t4remove(tag, reinterpret_cast<const uint8_t*>(e.first.data()), e.second), 0);
      } else {
        const Entry e{makeKey(rng), 1 + rng() % maxRec};
        if (model.count(e)) continue;
        model.insert(e);
        present.push_back(e);
        EXPECT_EQ(t4add(tag, reinterpret_cast<const uint8_t*>(e.first.data()), e.second, 0), 0);
      }
      if (i % 2000 == 1999) {
        expectSame(tag, model);
        if (HasFatalFailure()) return model;
      }
    }
    expectSame(tag, model);
    return model;
  }

  DATA4* data = nullptr;
  INDEX4* index = nullptr;
};

std::string intKeyOf(std::mt19937& rng) { return Index4Test::intKey(static_cast<long>(rng() % 5000)); }

std::string longKeyOf(std::mt19937& rng) {
  // 200 characters: a shared stem, a varying middle, blanks at the end.
  std::string k(200, ' ');
  const unsigned v = rng() % 400;
  for (int i = 0; i < 60; ++i) k[i] = static_cast<char>('a' + (i + v % 7) % 26);
  for (int i = 60; i < 160; ++i) k[i] = static_cast<char>('A' + (v * 31 + i * (v % 13)) % 26);
  return k;
}

TEST_F(TreeTest, ManyLevelsWideningAndFreeNodes) {
  TAG4* tag = emptyTag("n", 'I', 4);
  ASSERT_NE(tag, nullptr);
  std::mt19937 rng(7);
  // Record numbers far beyond the empty leaf's 18 bits make the leaves widen.
  std::set<Entry> model = churn(tag, rng, 30000, intKeyOf, 2000000000u, 25);
  if (HasFatalFailure()) return;
  I4CHECK report;
  ASSERT_EQ(i4check(index, nullptr, &report), 0);
  EXPECT_GE(report.tag[0].depth, 3);
  // Remove nearly everything: emptied nodes go to the free list...
  std::vector<Entry> all(model.begin(), model.end());
  std::shuffle(all.begin(), all.end(), rng);
  for (size_t i = 0; i + 10 < all.size(); ++i) {
    ASSERT_EQ(t4remove(tag, reinterpret_cast<const uint8_t*>(all[i].first.data()), all[i].second), 0);
    model.erase(all[i]);
  }
  expectSame(tag, model);
  ASSERT_EQ(i4check(index, nullptr, &report), 0);
  EXPECT_GT(report.freeNodes, 100);
  // ...and are taken again before the file grows.
  ASSERT_EQ(i4flush(index), 0);
  const auto sizeBefore = std::filesystem::file_size(path("t.cdx"));
  model = churn(tag, rng, 3000, intKeyOf, 100000u, 0, model);
  ASSERT_EQ(i4flush(index), 0);
  EXPECT_EQ(std::filesystem::file_size(path("t.cdx")), sizeBefore);
  // Removing the rest leaves an empty leaf root that takes keys again.
  for (const Entry& e : entries(tag))
    ASSERT_EQ(t4remove(tag, reinterpret_cast<const uint8_t*>(e.first.data()), e.second), 0);
  expectSame(tag, {});
  NODE4* root = nullptr;
  ASSERT_EQ(i4nodeGet(index, tag, tag->header.root, &root), 0);
  EXPECT_EQ(root->attr, 3);
  const std::string k = intKey(5);
  ASSERT_EQ(t4add(tag, reinterpret_cast<const uint8_t*>(k.data()), 1, 0), 0);
  expectSame(tag, {{k, 1}});
  // Closing and reopening reads back the same tree.
  ASSERT_EQ(i4close(index), 0);
  index = i4open(data, path("t.cdx").c_str());
  ASSERT_NE(index, nullptr);
  expectSame(i4tag(index, "K"), {{k, 1}});
}

// An exclusively opened index holds keys back and puts them in in key order when the tag is next
// read: the same entries as keys put in one by one, and for keys arriving in ascending order (where
// the ordinary split leaves every node half full) in far fewer nodes; also for shuffled keys held
// back in several rounds, each meeting the tree the rounds before built.
TEST_F(TreeTest, HeldBackKeysGoInInKeyOrderAndFillTheirNodes) {
  std::vector<uint32_t> shuffled(20000);
  for (uint32_t i = 0; i < shuffled.size(); ++i) shuffled[i] = i;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
  struct Run {
    const char* name;
    bool exclusive, shuffle;
  };
  const Run runs[] = {{"direct", false, false}, {"held", true, false}, {"rounds", true, true}};
  long nodes[3] = {};
  for (int r = 0; r < 3; ++r) {
    const Run& run = runs[r];
    c4.accessMode = run.exclusive ? OPEN4_DENY_RW : OPEN4_DENY_NONE;
    DATA4* d = createTable(run.name, {{"n", 'I', 4}});
    ASSERT_NE(d, nullptr);
    INDEX4* i4 = createIndex(d, run.name, {{"K", "n"}});
    ASSERT_NE(i4, nullptr);
    TAG4* tag = i4tag(i4, "K");
    std::set<Entry> model;
    for (size_t i = 0; i < shuffled.size(); ++i) {
      const uint32_t k = run.shuffle ? shuffled[i] : static_cast<uint32_t>(i);
      const Entry e{intKey(static_cast<long>(k / 3)), k + 1};
      model.insert(e);
      ASSERT_EQ(t4add(tag, reinterpret_cast<const uint8_t*>(e.first.data()), e.second, 0), 0);
      if (run.shuffle && i % 5000 == 4999) {
        expectSame(tag, model);
        if (HasFatalFailure()) return;
      }
    }
    expectSame(tag, model);
    if (HasFatalFailure()) return;
    I4CHECK report;
    ASSERT_EQ(i4check(i4, nullptr, &report), 0) << report.problem;
    nodes[r] = report.tag[0].nodes;
    ASSERT_EQ(d4close(d), 0);
  }
  c4.accessMode = OPEN4_DENY_NONE;
  EXPECT_LT(nodes[1] * 10, nodes[0] * 7) << "held back: " << nodes[1] << " nodes, one by one: " << nodes[0];
}

TEST_F(TreeTest, LongKeysWithTwoEntryBranches) {
  TAG4* tag = emptyTag("s", 'C', 200);
  ASSERT_NE(tag, nullptr);
  ASSERT_EQ(cdx4branchCapacity(&tag->geom), 2u);
  std::mt19937 rng(11);
  churn(tag, rng, 4000, longKeyOf, 5000u, 30);
  if (HasFatalFailure()) return;
  ASSERT_EQ(i4close(index), 0);
  index = i4open(data, path("t.cdx").c_str());
  ASSERT_NE(index, nullptr);
  I4CHECK report;
  EXPECT_EQ(i4check(index, nullptr, &report), 0) << report.problem;
}

TEST_F(TreeTest, UniqueSettings) {
  TAG4* tag = emptyTag("n", 'I', 4);
  ASSERT_NE(tag, nullptr);
  const std::string k = intKey(1);
  const uint8_t* key = reinterpret_cast<const uint8_t*>(k.data());
  ASSERT_EQ(t4add(tag, key, 1, 0), 0);
  struct Case {
    short unique;
    int otherRecord;  // an equal key from record 2
    int sameRecord;   // the same key and record again
  } cases[] = {
      {0, 0, 0}, {20, R4_UNIQUE, 0}, {25, R4_UNIQUE_CONTINUE, 0}, {E4_UNIQUE, E4_UNIQUE, E4_UNIQUE},
      {15, R4_UNIQUE, R4_UNIQUE}, {E4_CANDIDATE, E4_UNIQUE, E4_UNIQUE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t4add(tag, key, 2, c.unique), c.otherRecord) << c.unique;
    takeError();
    EXPECT_EQ(t4add(tag, key, 1, c.unique), c.sameRecord) << c.unique;
    takeError();
    if (c.otherRecord == 0) {
      ASSERT_EQ(t4remove(tag, key, 2), 0);
    }
    EXPECT_EQ(entries(tag), (std::vector<Entry>{{k, 1}})) << c.unique;
  }
  EXPECT_EQ(t4remove(tag, key, 9), R4_ENTRY);
}

// One node budget serves every index of a context: filling a second table's index makes the first
// (idle) one give its nodes back first, and both stay sound and complete.
TEST_F(TreeTest, IdleIndexesGiveWayToTheBusyOne) {
  c4.memIndexCache = std::size_t{96} << 10;
  DATA4* tables[2] = {createTable("a", {{"N", 'I', 4}}), createTable("b", {{"N", 'I', 4}})};
  INDEX4* indexes[2] = {createIndex(tables[0], "a", {{"K", "N"}}), createIndex(tables[1], "b", {{"K", "N"}})};
  ASSERT_TRUE(tables[0] && tables[1] && indexes[0] && indexes[1]);
  std::mt19937 rng(7);
  std::size_t filled = 0;
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 6000; ++i) ASSERT_EQ(append(tables[t], {{"N", double(rng() % 1000000)}}), 0);
    if (t == 0) filled = i4cacheBytes(indexes[0]);
  }
  EXPECT_GT(filled, std::size_t{60} << 10);
  EXPECT_LE(i4cacheBytes(indexes[0]) + i4cacheBytes(indexes[1]), std::size_t{96} << 10);
  EXPECT_LT(i4cacheBytes(indexes[0]), filled / 2);
  EXPECT_GT(i4cacheBytes(indexes[1]), i4cacheBytes(indexes[0]));
  for (int t = 0; t < 2; ++t) {
    I4CHECK report;
    EXPECT_EQ(i4check(indexes[t], tables[t], &report), 0) << report.problem;
    EXPECT_EQ(entries(i4tag(indexes[t], "K")).size(), 6000u);
  }
}

}  // namespace
