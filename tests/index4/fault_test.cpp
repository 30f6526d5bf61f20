// Write faults during appends to a table with five tags: for N rising until the work gets through,
// the N-th write (or every write from the N-th on) fails; afterwards the files are reopened and the
// validator must find every tag consistent with the data file, unless an error was reported on the
// way. Never a silently corrupt index.
#include <optional>

#include "platform/fault_env.h"
#include "tests/support/fault_loop.h"
#include "tests/index4/index4_fixture.h"

namespace {

using veld::platform::FaultEnv;
using veld::platform::FaultOp;
using veld::platform::FaultRule;

struct FaultMode {
  const char* what;
  bool sticky;
  unsigned char accessMode;
  size_t cacheLimit;  // small: nodes are written back during the appends, not only at close
  long appends;
};

class IndexFaultTest : public Index4Test, public ::testing::WithParamInterface<FaultMode> {
 protected:
  void SetUp() override {
    Index4Test::SetUp();
    seed();
    scope_.emplace(&fault_);
  }
  void TearDown() override {
    scope_.reset();
    Index4Test::TearDown();
  }

  int add(DATA4* d, long i) {
    return append(d, {{"imageID", static_cast<double>(i)},
                      {"pathID", static_cast<double>(i % 13)},
                      {"fnHash", static_cast<double>((i * 7919) % 100003)},
                      {"Date", 38000.0 + (i * 37 % 1000) / 3.0}});
  }

  // The golden table: 400 records and the five tags of the image table.
  void seed() {
    DATA4* d = createTable("g", {{"imageID", 'I', 4}, {"pathID", 'I', 4}, {"fnHash", 'I', 4}, {"Date", 'B'}});
    ASSERT_NE(d, nullptr);
    for (long i = 1; i <= 400; ++i) ASSERT_EQ(add(d, i), 0);
    const char* live = ".NOT. DELETED()";
    ASSERT_NE(createIndex(d, "g",
                          {{"IID_IDX", "imageID", live, 20},
                           {"DATE_IDX", "Date", live},
                           {"DDATE_IDX", "Date", live, 0, 10},
                           {"PID_IDX", "pathID,", live},
                           {"LOC_IDX", "STR(pathID,11,0) + STR(fnHash,11,0)", live}}),
              nullptr);
    ASSERT_EQ(d4close(d), 0);
    golden_dbf_ = readFile(path("g.dbf"));
    golden_cdx_ = readFile(path("g.cdx"));
  }

  FaultEnv fault_;
  std::optional<veld::platform::ScopedEnv> scope_;
  Bytes golden_dbf_, golden_cdx_;
};

TEST_P(IndexFaultTest, AppendsWithFiveTags) {
  const FaultMode mode = GetParam();
  c4.memIndexCache = mode.cacheLimit;
  DATA4* d = nullptr;
  bool reported = false;
  FaultRule rule;
  rule.op = FaultOp::write;
  rule.sticky = mode.sticky;
  const uint64_t writes = veld::test::ForEachFailedWrite(
      fault_, rule, 1000,
      [&](uint64_t) {
        writeFile(path("f.dbf"), golden_dbf_);
        writeFile(path("f.cdx"), golden_cdx_);
        c4.accessMode = mode.accessMode;
        d = d4open(&c4, path("f.dbf").c_str());
        ASSERT_NE(d, nullptr);
        ASSERT_NE(i4open(d, path("f.cdx").c_str()), nullptr);
        c4.accessMode = OPEN4_DENY_NONE;
      },
      [&](uint64_t) {
        reported = false;
        for (long i = 401; i <= 400 + mode.appends && !reported; ++i) {
          const int rc = add(d, i);
          if (rc != 0) {
            reported = true;
            EXPECT_LT(rc, 0) << "a write fault comes back as an error";
          }
        }
        // The appends of one session are also changed: a fault may land in a rewrite as well.
        if (!reported && d4go(d, 405) == 0) {
          f4assignLong(d4field(d, "pathID"), 99);
          reported = d4write(d, -1) != 0;
        }
        if (d4close(d) != 0) reported = true;
      },
      [&](uint64_t n, bool) {
        error4set(&c4, 0);
        // Reopen and check.
        DATA4* again = d4open(&c4, path("f.dbf").c_str());
        INDEX4* index = again ? i4open(again, path("f.cdx").c_str()) : nullptr;
        I4CHECK report;
        const int check = index ? i4check(index, again, &report) : c4.errorCode;
        if (!reported) {
          EXPECT_EQ(check, 0) << "write " << n << ": no error reported, yet " << (index ? report.problem : "no index");
        }
        if (again) d4close(again);
        error4set(&c4, 0);
      });
  std::printf("%s: %llu writes\n", mode.what, static_cast<unsigned long long>(writes));
}

INSTANTIATE_TEST_SUITE_P(Modes, IndexFaultTest,
                         ::testing::Values(FaultMode{"once", false, OPEN4_DENY_NONE, size_t{16} << 20, 60},
                                           FaultMode{"from then on", true, OPEN4_DENY_NONE, size_t{16} << 20, 60},
                                           FaultMode{"once, small cache", false, OPEN4_DENY_NONE, 40000, 12},
                                           FaultMode{"from then on, exclusive", true, OPEN4_DENY_RW, 40000, 12}),
                         [](const ::testing::TestParamInfo<FaultMode>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
