// The checker: sound tables in both styles report nothing; each kind of damage it looks for is
// reported once the table is opened shared (opening refuses the rest).
#include <algorithm>
#include <functional>

#include "engine/data4/data4verify.h"
#include "tests/data4/data4_fixture.h"

namespace {

// Callback for d4verify: context must point to a vector of strings, and each problem text is
// appended to it.
void collect(void* context, const char* problem) { static_cast<std::vector<std::string>*>(context)->push_back(problem); }

class D4VerifyTest : public Data4Test {
 protected:
  // Opens the named table afresh. A failed open becomes the single entry "open failed". It also
  // checks that the count d4verify returns equals the number of callback calls.
  std::vector<std::string> verify(const std::string& name) {
    std::vector<std::string> problems;
    DATA4* d = d4open(&c4, path(name).c_str());
    if (!d) {
      problems.push_back("open failed");
      return problems;
    }
    const long found = d4verify(d, collect, &problems);
    EXPECT_EQ(found, static_cast<long>(problems.size()));
    d4close(d);
    return problems;
  }
  // Record i (from 0) gets a memo of i * 200 'm' characters, so the first record's memo is empty
  // and later ones grow by 200.
  void fill(DATA4* d, int n) {
    for (int i = 0; i < n; ++i) {
      d4appendStart(d, 0);
      d4blank(d);
      f4memoAssignN(d4field(d, "M"), std::string(static_cast<size_t>(i) * 200, 'm').c_str(),
                    static_cast<unsigned>(i * 200));
      d4append(d);
    }
  }
};

TEST_F(D4VerifyTest, SoundTablesReportNothing) {
  // Each style rewrites record 3's memo to 2000 bytes, then deletes and packs that record, so the
  // checker sees a moved memo and a packed file. The files are removed so the next style starts
  // fresh.
  for (short compat : {short(30), short(25)}) {
    DATA4* d = create("s.dbf", {{"C", 'C', 3}, {"M", 'M'}}, compat);
    ASSERT_NE(d, nullptr);
    fill(d, 6);
    ASSERT_EQ(d4go(d, 3), 0);
    f4memoAssignN(d4field(d, "M"), std::string(2000, 'x').c_str(), 2000);
    ASSERT_EQ(d4write(d, -1), 0);
    d4delete(d);
    ASSERT_EQ(d4pack(d), 0);
    ASSERT_EQ(d4close(d), 0);
    EXPECT_EQ(verify("s.dbf"), std::vector<std::string>{}) << compat;
    std::filesystem::remove(path("s.dbf"));
    std::filesystem::remove(path("s.fpt"));
  }
}

struct VerifyDamage {
  const char* what;
  std::function<void(Bytes& dbf, Bytes& fpt, size_t firstRecord)> damage;
  const char* expect;  // a part of the problem text
};

class D4VerifyDamageTest : public D4VerifyTest, public ::testing::WithParamInterface<VerifyDamage> {};

TEST_P(D4VerifyDamageTest, Reported) {
  DATA4* d = create("v.dbf", {{"C", 'C', 3}, {"M", 'M'}});
  ASSERT_NE(d, nullptr);
  fill(d, 3);  // memos: record 1 empty, record 2 at block 1, record 3 at block 2
  ASSERT_EQ(d4close(d), 0);
  Bytes dbf = readFile(path("v.dbf"));
  Bytes fpt = readFile(path("v.fpt"));
  // The first record's offset is the header length stored as a 16-bit value at byte 8.
  GetParam().damage(dbf, fpt, le16(dbf, 8));
  writeFile(path("v.dbf"), dbf);
  writeFile(path("v.fpt"), fpt);
  const std::vector<std::string> problems = verify("v.dbf");
  ASSERT_FALSE(problems.empty()) << GetParam().what;
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                          [](const std::string& p) { return p.find(GetParam().expect) != std::string::npos; }))
      << problems[0];
}

// Records are 8 bytes (flag, C(3), M(4)), so r + 16 + 4 is record 3's memo field and r + 8 + 4 is
// record 2's. b[4] is the header record count, which is really 3. Descriptor bytes start at 32, so
// 32 + 32 + 12 falls in the second field's descriptor.
INSTANTIATE_TEST_SUITE_P(
    Damage, D4VerifyDamageTest,
    ::testing::Values(
        VerifyDamage{"count", [](Bytes& b, Bytes&, size_t) { b[4] = 2; }, "header says 2"},
        VerifyDamage{"trailing bytes", [](Bytes& b, Bytes&, size_t) { b.insert(b.end(), {1, 2, 3}); }, "after the last"},
        VerifyDamage{"deletion flag", [](Bytes& b, Bytes&, size_t r) { b[r] = 'x'; }, "deletion flag"},
        VerifyDamage{"shared memo", [](Bytes& b, Bytes&, size_t r) { b[r + 16 + 4] = 1; }, "used by records 2 and 3"},
        VerifyDamage{"memo past next free", [](Bytes& b, Bytes&, size_t r) { b[r + 8 + 4] = 9; }, "outside"},
        VerifyDamage{"memo longer than the file", [](Bytes&, Bytes& m, size_t) { m[512 + 6] = 0x7F; }, "runs past"},
        VerifyDamage{"next free too low", [](Bytes&, Bytes& m, size_t) { m[3] = 2; }, "past the next free"},
        VerifyDamage{"stored offset", [](Bytes& b, Bytes&, size_t) { b[32 + 32 + 12] = 9; }, "stored offset"}),
    CaseName());

}  // namespace
