// Disk full at every write of an append, a record write and a pack, for N rising until the
// operation gets through: the error comes back, and a failed append leaves the count and the
// records as they were, so that the table opens again (exclusively, which checks the count).
#include <cstring>
#include <optional>

#include "engine/data4/data4verify.h"
#include "platform/fault_env.h"
#include "tests/support/fault_loop.h"
#include "tests/data4/data4_fixture.h"

namespace {

using veld::platform::FaultEnv;
using veld::platform::FaultOp;
using veld::platform::FaultRule;

struct FaultMode {
  const char* what;
  short compatibility;
  bool sticky;
  size_t shortBytes;
  unsigned char accessMode = OPEN4_DENY_NONE;  // exclusive files keep their writes in memory
};

class D4FaultTest : public Data4Test, public ::testing::WithParamInterface<FaultMode> {
 protected:
  void SetUp() override {
    Data4Test::SetUp();
    scope_.emplace(&fault_);
  }
  void TearDown() override {
    Data4Test::TearDown();
    scope_.reset();
  }
  // A fresh table of three records, each with an ID and memo text "m<ID>".
  void seed() {
    std::filesystem::remove(path("f.dbf"));
    std::filesystem::remove(path("f.fpt"));
    const bool vfp = GetParam().compatibility == 30;
    DATA4* d = vfp ? create("f.dbf", {{"ID", 'I'}, {"M", 'M'}}, 30)
                   : create("f.dbf", {{"ID", 'N', 6}, {"M", 'M'}}, GetParam().compatibility);
    ASSERT_NE(d, nullptr);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(add(d, i), 0);
    ASSERT_EQ(d4close(d), 0);
  }
  int add(DATA4* d, int id) {
    d4appendStart(d, 0);
    d4blank(d);
    f4assignLong(d4field(d, "ID"), id);
    const std::string text = "m" + std::to_string(id) + std::string(static_cast<size_t>(id) * 300, '.');
    f4memoAssignN(d4field(d, "M"), text.data(), static_cast<unsigned>(text.size()));
    return d4append(d);
  }
  DATA4* openForTest() {
    c4.accessMode = GetParam().accessMode;
    DATA4* d = d4open(&c4, path("f.dbf").c_str());
    c4.accessMode = OPEN4_DENY_NONE;
    return d;
  }
  // Opens exclusively and checks that records 1..count hold their seeded values; a negative count
  // accepts either -count or -count + 1 records.
  void verify(long count) {
    c4.accessMode = OPEN4_DENY_RW;
    DATA4* d = d4open(&c4, path("f.dbf").c_str());
    c4.accessMode = OPEN4_DENY_NONE;
    ASSERT_NE(d, nullptr) << "error " << c4.errorCode;
    if (count < 0) {
      count = d4recCount(d);
      ASSERT_TRUE(count == 3 || count == 4) << count;
    }
    ASSERT_EQ(d4recCount(d), count);
    EXPECT_EQ(d4verify(d, nullptr, nullptr), 0);
    for (long i = 1; i <= count; ++i) {
      ASSERT_EQ(d4go(d, i), 0);
      EXPECT_EQ(f4long(d4field(d, "ID")), i);
      const std::string text = "m" + std::to_string(i) + std::string(static_cast<size_t>(i) * 300, '.');
      EXPECT_EQ(std::string(f4memoPtr(d4field(d, "M")), f4memoLen(d4field(d, "M"))), text) << i;
    }
    ASSERT_EQ(d4close(d), 0);
  }
  // For n = 1, 2, ...: a fresh table, the n-th write (from n on when sticky) failing during op and
  // the close after it, then check(n, op's result, the close's result, whether a fault was met);
  // stops at the first n that meets no fault.
  template <class Op, class Check>
  void failEachWrite(Op op, Check check, uint64_t limit = 40) {
    DATA4* d = nullptr;
    int rc = 0, closeRc = 0;
    veld::test::ForEachFailedWrite(
        fault_, rule(), limit,
        [&](uint64_t) {
          ASSERT_NO_FATAL_FAILURE(seed());
          d = openForTest();
          ASSERT_NE(d, nullptr);
        },
        [&](uint64_t) {
          rc = op(d);
          closeRc = d4close(d);
        },
        [&](uint64_t n, bool injected) {
          error4set(&c4, 0);
          check(n, rc, closeRc, injected);
        });
  }
  FaultRule rule() const {
    FaultRule r;
    r.op = FaultOp::write;
    r.sticky = GetParam().sticky;
    r.shortBytes = GetParam().shortBytes;
    return r;
  }

  FaultEnv fault_;
  std::optional<veld::platform::ScopedEnv> scope_;
};

TEST_P(D4FaultTest, AppendKeepsCountAndRecords) {
  failEachWrite([this](DATA4* d) { return add(d, 4); },
                [this](uint64_t n, int rc, int closeRc, bool injected) {
                  if (!injected) {
                    EXPECT_EQ(rc, 0);
                    ASSERT_NO_FATAL_FAILURE(verify(4));
                  } else if (rc == 0) {
                    // The append went through; only a later write (the close's) met the fault. A
                    // file whose writes stayed in memory may then have lost the new record, never
                    // the others.
                    EXPECT_LT(closeRc, 0) << n;
                    ASSERT_NO_FATAL_FAILURE(verify(GetParam().accessMode == OPEN4_DENY_RW ? -3 : 4)) << n;
                  } else {
                    EXPECT_EQ(rc, E4_WRITE) << n;
                    ASSERT_NO_FATAL_FAILURE(verify(3)) << "after a failed append at write " << n;
                  }
                });
}

TEST_P(D4FaultTest, RecordWriteReturnsTheError) {
  failEachWrite(
      [](DATA4* d) {
        if (d4go(d, 2) != 0) return -1;
        f4memoAssignN(d4field(d, "M"), std::string(2000, 'w').c_str(), 2000);
        return d4write(d, -1);
      },
      [](uint64_t n, int rc, int, bool injected) {
        if (injected && rc != 0) {
          EXPECT_EQ(rc, E4_WRITE) << n;
        }
      });
}

TEST_P(D4FaultTest, PackReturnsTheError) {
  failEachWrite(
      [](DATA4* d) {
        if (d4go(d, 1) != 0) return -1;
        d4delete(d);
        return d4pack(d);
      },
      [this](uint64_t n, int rc, int, bool injected) {
        // A file whose writes stay in memory meets the fault when they go out, after the pack.
        if (!injected) {
          EXPECT_EQ(rc, 0);
        } else if (GetParam().accessMode != OPEN4_DENY_RW) {
          EXPECT_EQ(rc, E4_WRITE) << n;
        }
      });
}

// Enough appends to an exclusive table that its memo file is written behind the appends while
// they go on: a fault is either absorbed (a failed write behind leaves its blocks for the close)
// or reported, by an append or by the close; when nothing is reported every record is there.
class D4FaultExclusiveTest : public D4FaultTest {};

TEST_P(D4FaultExclusiveTest, ManyAppendsArriveOrFail) {
  // With the background threads this time: the write-behind thread writes the runs.
  code4initUndo(&c4);
  c4.noThreads = 0;
  ASSERT_EQ(code4init(&c4), 0);
  c4.errOff = 1;
  c4.log = 0;
  const int kAppends = 1500;
  auto memo = [](int id) { return "m" + std::to_string(id) + std::string(400, static_cast<char>('a' + id % 26)); };
  failEachWrite(
      [&](DATA4* d) {
        int rc = 0;
        for (int id = 4; id < 4 + kAppends && rc == 0; ++id) {
          d4appendStart(d, 0);
          d4blank(d);
          f4assignLong(d4field(d, "ID"), id);
          const std::string text = memo(id);
          f4memoAssignN(d4field(d, "M"), text.data(), static_cast<unsigned>(text.size()));
          rc = d4append(d);
        }
        return rc;
      },
      [&](uint64_t, int rc, int closeRc, bool injected) {
        if (rc == 0 && closeRc == 0) {
          c4.accessMode = OPEN4_DENY_RW;
          DATA4* again = d4open(&c4, path("f.dbf").c_str());
          c4.accessMode = OPEN4_DENY_NONE;
          ASSERT_NE(again, nullptr);
          ASSERT_EQ(d4recCount(again), 3 + kAppends);
          EXPECT_EQ(d4verify(again, nullptr, nullptr), 0);
          for (int id = 4; id < 4 + kAppends; id += 7) {
            ASSERT_EQ(d4go(again, id), 0);
            ASSERT_EQ(f4long(d4field(again, "ID")), id);
            ASSERT_EQ(std::string(f4memoPtr(d4field(again, "M")), f4memoLen(d4field(again, "M"))), memo(id)) << id;
          }
          ASSERT_EQ(d4close(again), 0);
        } else {
          EXPECT_TRUE(injected);
          EXPECT_TRUE(rc == E4_WRITE || closeRc < 0) << rc << " " << closeRc;
        }
        error4set(&c4, 0);
      },
      60);
}

INSTANTIATE_TEST_SUITE_P(Modes, D4FaultTest,
                         ::testing::Values(FaultMode{"vfp-once", 30, false, 0}, FaultMode{"vfp-sticky", 30, true, 0},
                                           FaultMode{"vfp-torn", 30, false, 3}, FaultMode{"fox2x-once", 25, false, 0},
                                           FaultMode{"fox2x-sticky-torn", 25, true, 5},
                                           FaultMode{"exclusive-once", 30, false, 0, OPEN4_DENY_RW},
                                           FaultMode{"exclusive-sticky", 30, true, 0, OPEN4_DENY_RW}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Modes, D4FaultExclusiveTest,
                         ::testing::Values(FaultMode{"exclusive-once", 30, false, 0, OPEN4_DENY_RW},
                                           FaultMode{"exclusive-sticky", 30, true, 0, OPEN4_DENY_RW}),
                         CaseName());

}  // namespace
