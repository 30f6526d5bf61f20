// The function table: its size, the ranges the parser searches, the order of codes and the lookup
// rules (longest operator spelling wins, functions need the exact name).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/expr4/expr4table.h"

namespace {

// The table ends with an E4C_END entry at index e4tableSize(), so the array holds one entry more
// than the size reports.
TEST(Expr4Table, SizeAndRanges) {
  // 160 entries and the end entry: 26 internal, 6 logical, 52 operators, 76 functions.
  EXPECT_EQ(e4tableSize(), 160);
  EXPECT_EQ(e4functions[e4tableSize()].code, E4C_END);
  EXPECT_EQ(e4firstOperator(), 32);
  EXPECT_EQ(e4firstFunction(), 84);
  EXPECT_EQ(e4functions[E4I_NUM_CONST].code, E4C_NUM_CONST);
  EXPECT_EQ(e4functions[E4I_STR_CONST].code, E4C_STR_CONST);
  EXPECT_STREQ(e4functions[E4I_FIRST_LOGICAL].name, ".TRUE.");
  // Index 31 is the entry just before the first operator at 32, so "!" is the last of the six
  // logical entries (26 to 31) counted above.
  EXPECT_STREQ(e4functions[31].name, "!");
}

TEST(Expr4Table, CodesFollowTheTableOrder) {
  const std::vector<short> expected = {
      E4C_TRUE, E4C_FALSE, E4C_NOT, E4C_OR, E4C_AND, E4C_ADD, E4C_SUB, E4C_NE, E4C_GE, E4C_LE, E4C_EQ, E4C_GT,
      E4C_LT, E4C_POWER, E4C_MULTIPLY, E4C_DIVIDE, E4C_CONTAIN, E4C_CHR, E4C_DEL, E4C_STR, E4C_STRZERO, E4C_SUBSTR,
      E4C_TIME, E4C_UPPER, E4C_DTOS, E4C_DTOC, E4C_TRIM, E4C_LTRIM, E4C_ALLTRIM, E4C_LEFT, E4C_RIGHT, E4C_PADL,
      E4C_PADR, E4C_IIF, E4C_DATETIME, E4C_STOD, E4C_CTOD, E4C_DATE, E4C_DAY, E4C_MONTH, E4C_YEAR, E4C_DELETED,
      E4C_RECCOUNT, E4C_RECNO, E4C_VAL, E4C_L2BIN, E4C_CALC, E4C_TOTAL, E4C_PAGENO, E4C_DESCEND, E4C_ASCEND};
  std::vector<short> seen;
  // Runs of equal codes are collapsed before comparing: overloads of one function share a code and
  // sit side by side. A code whose entries were split apart would appear twice in seen and fail
  // the comparison.
  for (int i = E4I_FIRST_LOGICAL; i < e4tableSize(); ++i)
    if (seen.empty() || seen.back() != e4functions[i].code) seen.push_back(e4functions[i].code);
  EXPECT_EQ(seen, expected);
  // Named entries come first among their overloads, and only operators have a priority.
  for (int i = E4I_FIRST_LOGICAL + 1; i < e4tableSize(); ++i) {
    const E4FUNCTION& f = e4functions[i];
    // Only the first entry of each run needs a name. E4C_CALC and E4C_TOTAL are let off even
    // there.
    if (f.code != e4functions[i - 1].code && f.code != E4C_CALC && f.code != E4C_TOTAL) {
      EXPECT_NE(f.name, nullptr) << i;
    }
    if (f.name != nullptr) {
      EXPECT_EQ(f.nameLen, std::strlen(f.name)) << i;
    }
    // A priority is nonzero exactly for indexes from E4I_FIRST_LOGICAL + 4 up to the first
    // function. With the logical entries at 26, that is 30 to 83: the last two logical entries and
    // every operator.
    EXPECT_EQ(f.priority != 0, i >= E4I_FIRST_LOGICAL + 4 && i < e4firstFunction()) << i;
  }
}

TEST(Expr4Table, Lookups) {
  // The operator search covers the half-open range [first, last).
  const int first = e4firstOperator(), last = e4firstFunction();
  struct Case {
    const char* text;
    const char* name;  // null: no operator
  } cases[] = {{"<>x", "<>"}, {"<=1", "<="}, {"< 1", "<"}, {">=", ">="}, {"=>", "=>"}, {"=<", "=<"},
               {"= 1", "="},  {"**2", "**"}, {"*2", "*"},  {".and.x", ".AND."}, {".Or.", ".OR."},
               {"$", "$"},    {"#", "#"},    {"~", nullptr}, {".NOT.", nullptr}};
  for (const Case& c : cases) {
    // "<=1" must give "<=" and not "<", and ".and.x" must give ".AND." whatever its case. Text
    // that starts no spelling inside the range gives -1.
    const int i = e4lookupPrefix(c.text, first, last);
    if (c.name == nullptr) {
      EXPECT_EQ(i, -1) << c.text;
    } else {
      ASSERT_GE(i, 0) << c.text;
      EXPECT_STREQ(e4functions[i].name, c.name) << c.text;
    }
  }
  // Function names match regardless of case but need the exact length: "DTO" is only a prefix of
  // DTOS, and "DELETEDX" runs past DELETED, so both give -1.
  EXPECT_GE(e4lookupFunction("dtos", 4), 0);
  EXPECT_EQ(e4lookupFunction("DTO", 3), -1);
  EXPECT_EQ(e4lookupFunction("DELETEDX", 8), -1);
  // "Del" and "DELETED" resolve to different codes, so the exact name decides and not a shared
  // prefix.
  EXPECT_EQ(e4functions[e4lookupFunction("Del", 3)].code, E4C_DEL);
  EXPECT_EQ(e4functions[e4lookupFunction("DELETED", 7)].code, E4C_DELETED);
}

}  // namespace
