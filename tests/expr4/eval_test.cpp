// Evaluation: every function and operator with its overloads against one record, the worked
// examples (power associativity, STR overflow, division by zero, DELETED on blank and "*"), record
// facts, rebinding to another handle, and evaluation from several threads at once.
#include <string>
#include <thread>

#include "engine/expr4/expr4funcs.h"
#include "engine/memo4/memo4.h"
#include "platform/env.h"
#include "tests/expr4/expr4_fixture.h"

namespace {

// The fixture fills one record of the all-types table with known values that every case below
// reads.
class Expr4Eval : public Expr4Test {
 protected:
  void SetUp() override {
    Expr4Test::SetUp();
    setText("NAME", "Smith");
    setText("CODE", "ab");
    setText("AMOUNT", "123.45");
    setText("COUNT", "42");
    setText("BIRTH", "20050131");
    setText("FLAG", "T");
    setLong("IMAGEID", 42);
    setLong("ALBUMID", 7);
    setDouble("DATE", 38383.5);
    // The currency field is stored as a 64-bit integer with four implied decimals: 123456 reads as
    // 12.3456.
    const int64_t price = 123456;  // 12.3456
    setRaw("PRICE", &price, 8);
    // Stored as a day number and the milliseconds of the day: 3600000 ms is one hour, so STAMP is
    // 2453402 + 1/24 as a number.
    const int32_t stamp[2] = {2453402, 3600000};  // 2005-01-31 01:00:00
    setRaw("STAMP", stamp, 8);
    ASSERT_EQ(f4assignWide(field("WNAME"), u"H\u00e9"), 0);
    // QVAL is a signed 16-bit value and RVAL an unsigned one: 65535 evaluates as 65535, not -1.
    const int16_t q = -3;
    setRaw("QVAL", &q, 2);
    const uint16_t rv = 65535;
    setRaw("RVAL", &rv, 2);
    setText("FLT", "-2.5");
  }
};

TEST_F(Expr4Eval, StringsAndFormatting) {
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"NAME", "Smith     "},
      {"NAME + CODE", "Smith     ab   "},
      {"NAME - CODE", "Smithab        "},
      {"CODE - 'x'", "abx   "},
      {"'abc' + 'de'", "abcde"},
      {"'ab' + NAME + 'c'", "abSmith     c"},
      {"TRIM(NAME) + CODE", std::string("Smith\0\0\0\0\0ab   ", 15)},
      {"LTRIM('  ab')", std::string("ab\0\0", 4)},
      {"ALLTRIM('  ab  ')", std::string("ab\0\0\0\0", 6)},
      {"PADL(TRIM(NAME), 8)", "   Smith"},
      {"PADR(TRIM(NAME), 7)", "Smith  "},
      {"PADL('abc', 5)", "  abc"},
      {"PADR('abc', 5)", "abc  "},
      {"PADL(NAME, 3)", "Smi"},
      {"UPPER('aBc1' + NAME)", "ABC1SMITH     "},
      {"SUBSTR(NAME, 2, 3)", "mit"},
      {"SUBSTR(NAME, 3)", "ith     "},
      {"SUBSTR(NAME, 0, 2)", "Sm"},
      {"LEFT(NAME, 2)", "Sm"},
      {"RIGHT('abcdef', 2)", "ef"},
      {"STR(IMAGEID, 11, 0)", "         42"},
      {"STR(albumID,11,0) + STR(imageID,11,0)", std::string(10, ' ') + "7" + std::string(9, ' ') + "42"},
      {"STR(3.14159, 6, 2)", "  3.14"},
      {"STR(-2.5, 6, 1)", "  -2.5"},
      {"STR(2.5, 3)", "  3"},  // halves away from zero, not to even
      {"STR(-2.5, 3)", " -3"},
      {"STR(0.125, 5, 2)", " 0.13"},
      {"STR(-0.26, 5, 1)", " -0.3"},
      {"STR(123456, 5)", "*****"},
      {"STR(-1234, 4)", "****"},
      {"STR(5)", "         5"},
      {"STR(1.5, 3, 5)", "1.5"},
      {"STR(AMOUNT, 8, 2)", "  123.45"},
      {"STR(PRICE, 8, 4)", " 12.3456"},
      {"STR(WNAME, 4)", "H\xe9  "},
      {"STRZERO(42, 5)", "00042"},
      {"STRZERO(-5, 4)", "-005"},
      {"STRZERO(123456, 3)", "***"},
      {"CHR(65) + CHR(321)", "AA"},
      {"L2BIN(258)", std::string("\x02\x01\x00\x00", 4)},
      {"DESCEND('ab')", "\x9e\x9d"},
      {"ASCEND(IMAGEID)", std::string("\x80\x00\x00\x2a", 4)},
      {"DESCEND(FLAG)", "\xab"},
      {"DESCEND(NAME) < DESCEND(CODE)", std::string("\x00\x00\x00\x00", 4)},
  };
  // raw compares every byte. TRIM keeps the result's length by padding with NUL bytes: "Smith" +
  // five NULs + CODE is 15 bytes. NAME - CODE moves NAME's trailing blanks after CODE. STR
  // overflows to asterisks across the full width. CHR(321) wraps to 65. Each DESCEND byte is 0xFF
  // minus the original ('a' 0x61 gives 0x9e). A false logical reads as four zero bytes.
  for (const Case& c : cases) EXPECT_EQ(raw(c.text), c.expected) << c.text;
}

TEST_F(Expr4Eval, NumbersDatesAndLogicals) {
  struct Case {
    const char* text;
    const char* expected;  // expr4str
  } cases[] = {
      {"2 ^ 3 ^ 2", "64"},
      {"2 ** 3", "8"},
      {"7 / 0", "0"},
      {"7 / 2", "3.5"},
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 4 - 3", "3"},
      {"AMOUNT + 1", "124.45"},
      {"COUNT * 2", "84"},
      {"FLT * 2", "-5"},
      {"IMAGEID + ALBUMID", "49"},
      {"PRICE * 2", "24.6912"},
      {"DATE + 0.5", "38384"},
      {"QVAL", "-3"},
      {"RVAL", "65535"},
      {"IMAGEID", "42"},
      {"PRICE", "12.3456"},
      {"STAMP", "2005013101:00:00"},
      {"VAL('  12.5')", "12.5"},
      {"VAL(NAME)", "0"},
      {"DTOS(BIRTH)", "20050131"},
      {"DTOS(BIRTH + 1)", "20050201"},
      {"DTOS(1 + BIRTH)", "20050201"},
      {"DTOS(BIRTH - 31)", "20041231"},
      {"BIRTH - STOD('20050101')", "30"},
      {"BIRTH - STOD('')", "0"},
      {"DTOS(STOD('') + 1)", "        "},
      {"DTOC(BIRTH)", "01/31/05"},
      {"DTOC(STOD('20040229'))", "02/29/04"},
      {"DTOC(BIRTH, 1)", "20050131"},
      {"DTOS(CTOD('02/29/04'))", "20040229"},
      {"DTOS(CTOD('12/31/99'))", "19991231"},
      {"DTOS(CTOD('13/01/05'))", "        "},
      {"DTOS(STOD('20041231'))", "20041231"},
      {"DTOS(STOD('2004'))", "        "},
      {"DAY(BIRTH)", "31"},
      {"MONTH(BIRTH)", "1"},
      {"YEAR(BIRTH)", "2005"},
      {"YEAR(STOD('19991231'))", "1999"},
      {"MONTH(BIRTH + 1)", "2"},
      {"STOD('20050131')", "20050131"},
      {"'ab' = 'abc'", "T"},
      {"'abc' = 'ab'", "T"},
      {"'ab' < 'abc'", "T"},
      {"'abc' > 'ab'", "T"},
      {"'ab' > 'abc'", "F"},
      {"'abd' > 'abc'", "T"},
      {"'ab' <> 'ab'", "F"},
      {"'ab' # 'ac'", "T"},
      {"'ab' >= 'abc'", "F"},
      {"'abc' <= 'ab'", "F"},
      {"'\xe9' > 'e'", "T"},
      {"1 < 2", "T"},
      {"2 <= 2", "T"},
      {"3 => 2", "T"},
      {"2 =< 1", "F"},
      {"COUNT = 42", "T"},
      {"IMAGEID > ALBUMID", "T"},
      {"BIRTH = STOD('20050131')", "T"},
      {"BIRTH > BIRTH - 1", "T"},
      {".T. = .T.", "T"},
      {".T. <> .F.", "T"},
      {"PRICE = PRICE", "T"},
      {"PRICE > 12", "T"},
      {"STAMP = STAMP", "T"},
      {"STAMP > STAMP", "F"},
      {"DATETIME(2005, 1, 31, 1, 0, 0) = STAMP", "T"},
      {"DATETIME(2005, 1, 31) < STAMP", "T"},
      {"DATETIME(2005, 2, 30) = DATETIME(1, 1, 1)", "F"},
      {"'b' $ 'abc'", "T"},
      {"'abcd' $ 'abc'", "F"},
      {"'x' $ 'abc'", "F"},
      {"'' $ 'abc'", "T"},
      {"IIF(FLAG, 'yes', 'no')", "yes"},
      {"IIF(.F., 'yes', 'no')", "no "},
      {"IIF(1 > 2, 1, 2)", "2"},
      {"IIF(.T., .F., .T.)", "F"},
      {"DTOS(IIF(.T., BIRTH, BIRTH + 1))", "20050131"},
      {".NOT. FLAG", "F"},
      {"!FLAG", "F"},
      {".T. .AND. .F.", "F"},
      {".T. .OR. .F.", "T"},
      {".NOT. .T. .OR. .T.", "T"},
      {".F. .OR. .F. .OR. .T.", "T"},
      {".T. .AND. .T. .AND. .F.", "F"},
      {"PAGENO()", "0"},
      {"WNAME", "H\xc3\xa9"},
  };
  // Power is left-associative: (2 ^ 3) ^ 2 = 64. Division by zero gives 0. IIF pads the shorter
  // branch ("no "). A blank date subtracts as 0 and adds to a blank date. Character comparison
  // treats bytes as unsigned, so 0xE9 sorts above 'e'.
  for (const Case& c : cases) EXPECT_EQ(str(c.text), c.expected) << c.text;
  // number gives the double behind each field: a date as its day number 2453402, a datetime with
  // the fraction of the day, and a true logical as 1.
  EXPECT_EQ(number("AMOUNT"), 123.45);
  EXPECT_EQ(number("BIRTH"), 2453402);
  EXPECT_EQ(number("STAMP"), 2453402 + 1.0 / 24);
  EXPECT_EQ(number("FLAG"), 1);
}

TEST_F(Expr4Eval, RecordFacts) {
  // Appends the fixture's record as 1, then copies it as record 2, which stays current.
  ASSERT_EQ(d4append(data), 0);
  ASSERT_EQ(d4appendStart(data, 0), 0);
  ASSERT_EQ(d4append(data), 0);
  EXPECT_EQ(str("RECNO()"), "2");
  EXPECT_EQ(str("RECCOUNT()"), "2");
  // .NOT. DELETED() is true on a blank deletion flag and false on "*".
  EXPR4* filter = parse(".NOT. DELETED()");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(expr4true(filter), 1);
  // DEL() returns the raw deletion byte, a blank before d4delete and "*" after.
  EXPECT_EQ(raw("DEL()"), " ");
  d4delete(data);
  EXPECT_EQ(expr4true(filter), 0);
  EXPECT_EQ(raw("DEL()"), "*");
  EXPECT_EQ(str("DELETED()"), "T");
}

// UPPER follows the data file's code page mark: 3 upper-cases the ANSI letters, anything else only
// the ASCII ones.
TEST_F(Expr4Eval, UpperFollowsTheCodePage) {
  // Under the default code page 0xE9 is left as is. With codePage 3 it becomes 0xC9 while 'a'
  // still becomes 'A'.
  EXPECT_EQ(raw("UPPER('\xe9" "a')"), "\xe9" "A");
  data->dataFile->codePage = 3;
  EXPECT_EQ(raw("UPPER('\xe9" "a')"), "\xc9" "A");
}

// A filter that is not logical is the severe "Unexpected Result", which ends the process.
TEST_F(Expr4Eval, NonLogicalFilterEndsTheProcess) {
  EXPR4* e = parse("NAME");
  ASSERT_NE(e, nullptr);
  // The expected code is masked to its low eight bits because a process exit status keeps only
  // those.
  EXPECT_EXIT(expr4true(e), ::testing::ExitedWithCode(E4_RESULT & 0xFF), "");
}

TEST_F(Expr4Eval, ClockFunctions) {
  const std::string time = str("TIME()");
  // TIME() is eight characters with colons at positions 2 and 5. DATE() must match the platform's
  // local date.
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  const veld::platform::LocalTime now = veld::platform::Env::current()->localTime();
  char today[9];
  std::snprintf(today, sizeof today, "%04d%02d%02d", now.year, now.month, now.day);
  EXPECT_EQ(str("DTOS(DATE())"), today);
}

TEST_F(Expr4Eval, MemoFieldsReadTheirContents) {
  ASSERT_EQ(f4memoAssignN(field("NOTES"), "memo text", 9), 0);
  const std::string v = raw("NOTES");
  // A memo evaluates to a value padded to kExpr4MemoMax bytes, so the 9 bytes of text are followed
  // by blanks, and $ searches the contents.
  ASSERT_EQ(v.size(), static_cast<size_t>(kExpr4MemoMax));
  EXPECT_EQ(v.substr(0, 10), "memo text ");
  EXPECT_EQ(str("'text' $ NOTES"), "T");
}

TEST_F(Expr4Eval, FailuresAndStickyErrors) {
  EXPR4* e = parse("NAME");
  ASSERT_NE(e, nullptr);
  char* v = nullptr;
  // A null argument returns E4_PARM_NULL and leaves the error in the context, so error4set clears
  // it before the next call.
  EXPECT_EQ(expr4vary(nullptr, &v), E4_PARM_NULL);
  error4set(&c4, 0);
  EXPECT_EQ(expr4vary(e, nullptr), E4_PARM_NULL);
  // A context in error refuses to evaluate.
  EXPECT_EQ(expr4vary(e, &v), -1);
  error4set(&c4, 0);
  EXPECT_EQ(expr4vary(e, &v), 10);
}

// A second handle on the same table gets "Second" in its buffer only. After expr4context the
// expression reads that buffer. Rebinding to a table of another file is refused with E4_PARM,
// whose error must then be cleared.
TEST_F(Expr4Eval, ContextRebindsToAnotherHandle) {
  ASSERT_EQ(d4append(data), 0);
  c4.singleOpen = 0;
  DATA4* second = d4open(&c4, path("all.dbf").c_str());
  ASSERT_NE(second, nullptr) << c4.errorCode;
  EXPR4* e = parse("NAME");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(d4go(second, 1), 0);
  f4assign(d4field(second, "NAME"), "Second");
  EXPECT_EQ(expr4context(e, second), 0);
  EXPECT_EQ(expr4data(e), second);
  char* v = nullptr;
  ASSERT_EQ(expr4vary(e, &v), 10);
  EXPECT_EQ(std::string(v, 10), "Second    ");
  DATA4* unrelated = createAllTypes("unrelated.dbf");
  EXPECT_EQ(expr4context(e, unrelated), E4_PARM);
  error4set(&c4, 0);
  d4close(unrelated);
  d4close(second);
}

TEST_F(Expr4Eval, ThreadsShareTheRegistersSafely) {
  EXPR4* a = parse("STR(IMAGEID, 11, 0) + STR(ALBUMID, 11, 0)");
  EXPR4* b = parse("UPPER(NAME) + DTOS(BIRTH)");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Each thread evaluates its own expression up to 20000 times and clears its ok flag at the first
  // wrong length or bytes, which also ends its loop.
  auto run = [](EXPR4* e, std::string expected, bool* ok) {
    for (int i = 0; i < 20000 && *ok; ++i) {
      char* v = nullptr;
      const int len = expr4vary(e, &v);
      *ok = len == static_cast<int>(expected.size()) && std::string(v, len) == expected;
    }
  };
  bool okA = true, okB = true;
  // STR(42, 11, 0) is nine blanks then "42", and STR(7, 11, 0) is ten blanks then "7", giving the
  // 22-character result.
  std::thread ta(run, a, std::string(9, ' ') + "42" + std::string(10, ' ') + "7", &okA);
  std::thread tb(run, b, "SMITH     20050131", &okB);
  ta.join();
  tb.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
}

}  // namespace
