// Key maintenance and navigation against an in-memory ordered model: random appends, field changes
// (keys changing or not), deletion and recall, seeks, seek-next, top, bottom and skips both ways on
// integer (unique 20 and duplicates), double, descending and 22-character two-part tags, compared
// after every step; the validator after every batch and after close and reopen; then rebuilds with
// tiny sort memory that must equal the in-memory build byte for byte. Run on a shared index and on
// an exclusive one, whose tags without a unique rule hold keys back until the tree is next used
// (with the default limit, and with one so small that the held keys go in every few appends).
//
// The seed is printed; VELD_INDEX_SEED replays one, VELD_INDEX_OPS sets the number of operations.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "engine/index4/sort4.h"
#include "tests/index4/index4_fixture.h"
#include "tests/support/seed.h"

namespace {

struct Row {
  long id, n, a, b;
  double d;
  bool deleted;
};

std::string doubleKey(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  std::string k(8, '\0');
  for (int i = 0; i < 8; ++i) k[i] = static_cast<char>(bits >> (56 - 8 * i));
  if (v >= 0) {
    k[0] = static_cast<char>(static_cast<unsigned char>(k[0]) + 0x80);
  } else {
    for (char& c : k) c = static_cast<char>(~c);
  }
  return k;
}

std::string pairKey(long a, long b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%11ld%11ld", a, b);
  return buf;
}

enum TagId { kId, kN, kD, kDDesc, kPair, kTags };
const char* const kTagNames[kTags] = {"ID", "N", "D", "DDESC", "PAIR"};

struct ModelMode {
  const char* name;
  bool exclusive;
  size_t pendingLimit;  // bytes of held-back keys per tag (exclusive only)
};

class ModelTest : public Index4Test, public ::testing::WithParamInterface<ModelMode> {
 protected:
  void SetUp() override {
    Index4Test::SetUp();
    if (GetParam().exclusive) {
      c4.accessMode = OPEN4_DENY_RW;
      c4.memHeldBackKeys = GetParam().pendingLimit;
    }
  }

  using Model = std::set<Entry>;  // (key, record) in byte order

  std::string keyOf(int tag, const Row& r) const {
    switch (tag) {
      case kId: return intKey(r.id);
      case kN: return intKey(r.n);
      case kD:
      case kDDesc: return doubleKey(r.d);
      default: return pairKey(r.a, r.b);
    }
  }

  Model model(int tag) const {
    Model m;
    for (size_t i = 0; i < rows.size(); ++i)
      if (!rows[i].deleted) m.emplace(keyOf(tag, rows[i]), i + 1);
    return m;
  }

  // The record order of a tag as the model sees it (descending tags reversed).
  std::vector<unsigned long> order(int tag) const {
    std::vector<unsigned long> out;
    for (const Entry& e : model(tag)) out.push_back(e.second);
    if (tag == kDDesc) std::reverse(out.begin(), out.end());
    return out;
  }

  bool idTaken(long id, size_t except) const {
    for (size_t i = 0; i < rows.size(); ++i)
      if (i != except && !rows[i].deleted && rows[i].id == id) return true;
    return false;
  }

  void setFields(const Row& r) {
    f4assignLong(d4field(data, "id"), r.id);
    f4assignLong(d4field(data, "n"), r.n);
    f4assignLong(d4field(data, "a"), r.a);
    f4assignLong(d4field(data, "b"), r.b);
    f4assignDouble(d4field(data, "d"), r.d);
  }

  Row randomRow() {
    Row r{};
    r.id = static_cast<long>(rng() % (rows.size() * 2 + 20));
    r.n = static_cast<long>(rng() % 50) - 25;
    r.a = static_cast<long>(rng() % 30);
    r.b = static_cast<long>(rng() % 1000) - 500;
    r.d = std::ldexp(static_cast<double>(static_cast<long>(rng() % 2000) - 1000), static_cast<int>(rng() % 20) - 10);
    return r;
  }

  void opAppend() {
    Row r = randomRow();
    ASSERT_EQ(d4appendStart(data, 0), 0);
    d4blank(data);
    setFields(r);
    const int rc = d4append(data);
    if (idTaken(r.id, rows.size())) {
      ASSERT_EQ(rc, R4_UNIQUE) << "append of a taken id " << r.id;
      ASSERT_EQ(d4recCount(data), static_cast<long>(rows.size()));
    } else {
      ASSERT_EQ(rc, 0);
      rows.push_back(r);
    }
  }

  void opChange() {
    if (rows.empty()) return;
    const size_t i = rng() % rows.size();
    ASSERT_EQ(d4go(data, static_cast<long>(i + 1)), 0);
    Row r = rows[i];
    switch (rng() % 4) {
      case 0: r.id = randomRow().id; break;
      case 1: r.n = randomRow().n, r.d = randomRow().d; break;
      case 2: r.a = randomRow().a; break;
      default: break;  // same keys: nothing to change in the tags
    }
    const int op = static_cast<int>(rng() % 4);
    if (op == 0) r.deleted = !r.deleted;
    setFields(r);
    if (r.deleted) d4delete(data); else d4recall(data);
    const int rc = d4write(data, -1);
    if (!r.deleted && idTaken(r.id, i)) {
      ASSERT_EQ(rc, R4_UNIQUE);
      d4changed(data, 0);
      ASSERT_EQ(d4go(data, static_cast<long>(i + 1)), 0);  // the record is as it was
    } else {
      ASSERT_EQ(rc, 0);
      rows[i] = r;
    }
  }

  // Expected result of a full-key seek on a tag and the record it lands on (0 when at end).
  std::pair<int, unsigned long> expectSeek(int tag, const std::string& key, unsigned len) const {
    const Model m = model(tag);
    auto prefix = [&](const std::string& k) { return k.compare(0, len, key, 0, len); };
    if (tag != kDDesc) {
      for (const Entry& e : m)
        if (prefix(e.first) >= 0) return {prefix(e.first) == 0 ? 0 : R4_AFTER, e.second};
      return {R4_EOF, 0};
    }
    for (auto it = m.rbegin(); it != m.rend(); ++it)
      if (prefix(it->first) <= 0) return {prefix(it->first) == 0 ? 0 : R4_AFTER, it->second};
    return {R4_EOF, 0};
  }

  void opSeek() {
    const int tag = static_cast<int>(rng() % kTags);
    ASSERT_EQ(d4tagSelect(data, d4tag(data, kTagNames[tag])), 0);
    Row probe = rows.empty() || rng() % 3 == 0 ? randomRow() : rows[rng() % rows.size()];
    int rc;
    unsigned len = 0;
    std::string key = keyOf(tag, probe);
    if (tag == kD || tag == kDDesc) {
      rc = d4seekDouble(data, probe.d);
      len = 8;
    } else if (tag == kPair) {
      len = rng() % 2 ? 22 : 11;  // whole key or the first number only
      rc = d4seekN(data, key.data(), static_cast<int>(len));
    } else {
      char text[24];
      std::snprintf(text, sizeof text, "%ld", tag == kId ? probe.id : probe.n);
      rc = d4seek(data, text);
      len = 4;
    }
    const auto want = expectSeek(tag, key, len);
    ASSERT_EQ(rc, want.first) << "seek on " << kTagNames[tag];
    if (rc == R4_EOF)
      ASSERT_TRUE(d4eof(data));
    else
      ASSERT_EQ(d4recNo(data), static_cast<long>(want.second)) << "seek on " << kTagNames[tag];
    // Seek-next from there walks the records of the same key in tag order.
    if (rc == 0 && tag == kN) {
      const std::vector<unsigned long> ord = order(tag);
      size_t at = std::find(ord.begin(), ord.end(), want.second) - ord.begin();
      char text[24];
      std::snprintf(text, sizeof text, "%ld", probe.n);
      for (int k = 0; k < 3; ++k) {
        const int next = d4seekNext(data, text);
        ++at;
        if (at >= ord.size()) {
          ASSERT_EQ(next, R4_EOF);
          break;
        }
        const bool same = keyOf(tag, rows[ord[at] - 1]) == key;
        ASSERT_EQ(next, same ? 0 : R4_ENTRY);
        ASSERT_EQ(d4recNo(data), static_cast<long>(ord[at]));
        if (!same) break;
      }
    }
  }

  void opWalk() {
    const int tag = static_cast<int>(rng() % kTags);
    ASSERT_EQ(d4tagSelect(data, d4tag(data, kTagNames[tag])), 0);
    const std::vector<unsigned long> ord = order(tag);
    const bool top = rng() % 2 == 0;
    int rc = top ? d4top(data) : d4bottom(data);
    if (ord.empty()) {
      ASSERT_EQ(rc, R4_EOF);
      return;
    }
    ASSERT_EQ(rc, 0);
    long at = top ? 0 : static_cast<long>(ord.size()) - 1;
    ASSERT_EQ(d4recNo(data), static_cast<long>(ord[at]));
    for (int k = 0; k < 4; ++k) {
      const long n = static_cast<long>(rng() % 7) - 3;
      rc = d4skip(data, n);
      const long to = at + n;
      if (to >= static_cast<long>(ord.size())) {
        ASSERT_EQ(rc, R4_EOF) << kTagNames[tag] << " skip " << n;
        return;
      }
      if (to < 0) {
        ASSERT_EQ(rc, R4_BOF) << kTagNames[tag] << " skip " << n;
        ASSERT_EQ(d4recNo(data), static_cast<long>(ord.front()));
        at = 0;
        continue;
      }
      ASSERT_EQ(rc, 0) << kTagNames[tag] << " skip " << n;
      at = to;
      ASSERT_EQ(d4recNo(data), static_cast<long>(ord[at])) << kTagNames[tag] << " skip " << n;
    }
  }

  void compareAll() {
    for (int tag = 0; tag < kTags; ++tag) {
      const Model m = model(tag);
      const std::vector<Entry> got = entries(d4tag(data, kTagNames[tag]));
      ASSERT_EQ(got, std::vector<Entry>(m.begin(), m.end())) << kTagNames[tag];
    }
    I4CHECK report;
    ASSERT_EQ(i4check(data->indexes, data, &report), 0) << report.problem;
  }

  void open() {
    data = d4open(&c4, path("m.dbf").c_str());
    ASSERT_NE(data, nullptr) << c4.errorCode;
    ASSERT_NE(i4open(data, path("m.cdx").c_str()), nullptr) << c4.errorCode;
  }

  std::mt19937_64 rng;
  std::vector<Row> rows;
  DATA4* data = nullptr;
};

TEST_P(ModelTest, RandomOperationsAgainstOrderedModel) {
  const char* opsText = std::getenv("VELD_INDEX_OPS");
  const uint64_t seed = veld::test::TestSeed();
  veld::test::SeedTrace trace(seed);
  const long ops = opsText ? std::atol(opsText) : 3000;
  std::printf("model test seed %llu (VELD_SEED=%llu replays it), %ld operations\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed), ops);
  rng.seed(seed);
  c4.errDefaultUnique = 20;
  data = createTable("m", {{"id", 'I', 4}, {"n", 'I', 4}, {"d", 'B'}, {"a", 'I', 4}, {"b", 'I', 4}});
  ASSERT_NE(data, nullptr);
  const char* live = ".NOT. DELETED()";
  ASSERT_NE(createIndex(data, "m",
                        {{"N", "n", live},
                         {"D", "d", live},
                         {"DDESC", "d", live, 0, 10},
                         {"PAIR", "STR(a,11,0) + STR(b,11,0)", live},
                         // Last, so that a refused append takes its keys back out of every other tag.
                         {"ID", "id", live, 20}}),
            nullptr);
  for (long i = 0; i < ops; ++i) {
    const unsigned pick = rng() % 10;
    if (pick < 3) {
      opAppend();
    } else if (pick == 3) {
      // A run of appends with nothing reading the tags in between.
      for (int n = static_cast<int>(rng() % 40); n >= 0 && !HasFatalFailure(); --n) opAppend();
    } else if (pick < 6) {
      opChange();
    } else if (pick < 8) {
      opSeek();
    } else {
      opWalk();
    }
    if (HasFatalFailure()) {
      ADD_FAILURE() << "seed " << seed << ", operation " << i;
      return;
    }
    if (i % 250 == 249) {
      compareAll();
      if (HasFatalFailure()) return;
    }
    if (i % 1000 == 999) {
      ASSERT_EQ(d4close(data), 0);
      open();
      compareAll();
      if (HasFatalFailure()) return;
    }
  }
  compareAll();
  // Rebuilds from the same file: in memory, then with memory for a few hundred keys so that the
  // sort spills and merges; the results must be equal byte for byte and match the model.
  ASSERT_EQ(d4close(data), 0);
  const Bytes before = readFile(path("m.cdx"));
  open();
  ASSERT_EQ(d4reindex(data), 0);
  ASSERT_EQ(d4close(data), 0);
  const Bytes inMemory = readFile(path("m.cdx"));
  writeFile(path("m.cdx"), before);
  const size_t savedLimit = c4.memSortLimit;
  const unsigned savedPool = c4.memSizeSortPool;
  c4.memSizeSortPool = 2048;
  c4.memSortLimit = 8192;
  open();
  const int rc = d4reindex(data);
  c4.memSortLimit = savedLimit;
  c4.memSizeSortPool = savedPool;
  ASSERT_EQ(rc, 0);
  compareAll();
  ASSERT_EQ(d4close(data), 0);
  EXPECT_TRUE(readFile(path("m.cdx")) == inMemory) << "spilled build differs from the in-memory build";
}

INSTANTIATE_TEST_SUITE_P(Modes, ModelTest,
                         ::testing::Values(ModelMode{"shared", false, 0}, ModelMode{"exclusive", true, size_t{16} << 20},
                                           ModelMode{"exclusive_small_batches", true, 48}),
                         [](const ::testing::TestParamInfo<ModelMode>& info) { return std::string(info.param.name); });

}  // namespace
