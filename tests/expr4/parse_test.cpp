// Parsing: every error code with a text that provokes it, how failures are reported through the
// context, the stored source text, the postfix form (merged .AND., conversion entries, folded
// parameters), result types and lengths, aliases and the rule for tag expressions.
#include <string>

#include "engine/code4/error4loc.h"
#include "engine/expr4/expr4table.h"
#include "tests/expr4/expr4_fixture.h"

namespace {

using Expr4Parse = Expr4Test;

TEST_F(Expr4Parse, ErrorCodes) {
  const std::string deep = std::string(101, '(') + "1" + std::string(101, ')');
  std::string pending = "1";
  for (int i = 0; i < 19; ++i) pending = "1+(" + pending + ")";
  struct Case {
    std::string text;
    int code;
  } cases[] = {
      {"NOSUCH", E4_FIELD_NAME},
      {"UPPER(NAME", E4_RIGHT_MISSING},
      {"(NAME", E4_RIGHT_MISSING},
      {"(NAME,CODE)", E4_RIGHT_MISSING},
      {"NAME CODE", E4_UNREC_OPERATOR},
      {"NAME ; CODE", E4_UNREC_OPERATOR},
      {"'abc", E4_UNTERMINATED},
      {"[abc", E4_UNTERMINATED},
      {"\"abc'", E4_UNTERMINATED},
      {"NOFUNC(1)", E4_UNREC_FUNCTION},
      {"STR(IMAGEID, COUNT)", E4_NOT_CONSTANT},
      {"SUBSTR(NAME, 1, 1+1)", E4_NOT_CONSTANT},
      {"SUBSTR(NAME)", E4_NUM_PARMS},
      {"UPPER(NAME, 1)", E4_NUM_PARMS},
      {"DATE(1)", E4_NUM_PARMS},
      {"STR(1, 2, 3, 4)", E4_NUM_PARMS},
      {"DATETIME(1, 2)", E4_NUM_PARMS},
      {"DTOC(BIRTH, 1, 2)", E4_NUM_PARMS},
      {"NAME + 1", E4_TYPE_SUB},
      {"FLAG .AND. 1", E4_TYPE_SUB},
      {"UPPER(IMAGEID)", E4_TYPE_SUB},
      {"VFIELD", E4_TYPE_SUB},
      {"_NULLFLAGS", E4_FIELD_NAME},  // the system field is no field of the table
      {"NOSUCH->NAME", E4_DATA_NAME},
      {"ABCDEFGHIJK", E4_UNREC_VALUE},
      {"@", E4_UNREC_VALUE},
      {"", E4_UNREC_VALUE},
      {"NAME +", E4_UNREC_VALUE},
      {"\tNAME", E4_UNREC_VALUE},
      {"-x", E4_UNREC_VALUE},
      {"ALL->", E4_UNREC_VALUE},
      {pending, E4_OVERFLOW},
      {deep, E4_OVERFLOW},
      {"STR(1, 300)", E4_OVERFLOW},
  };
  c4.errExpr = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.text.c_str()), nullptr) << c.text;
    EXPECT_EQ(lastCode, c.code) << c.text;
    EXPECT_EQ(c4.errorCode, 0) << c.text;
  }
  // Nineteen pending operands are still fine.
  std::string nineteen = "1";
  for (int i = 0; i < 18; ++i) nineteen = "1+(" + nineteen + ")";
  EXPECT_NE(parse(nineteen.c_str()), nullptr);
  EXPECT_NE(parse((std::string(100, '(') + "1" + std::string(100, ')')).c_str()), nullptr);
}

TEST_F(Expr4Parse, FailuresAreRaisedWithTheText) {
  ASSERT_EQ(c4.errExpr, 1);
  EXPECT_EQ(parse("NAME CODE"), nullptr);
  EXPECT_EQ(lastCode, E4_UNREC_OPERATOR);
  EXPECT_EQ(c4.errorCode, E4_UNREC_OPERATOR);
  EXPECT_EQ(c4.errorCode2, L4_EXPR4PARSE);
  // A context in error refuses to parse.
  EXPECT_EQ(parse("NAME"), nullptr);
  EXPECT_EQ(lastCode, -1);
  error4set(&c4, 0);
  EXPECT_NE(parse("NAME"), nullptr);
  EXPR4* e = nullptr;
  EXPECT_EQ(expr4parseLow(nullptr, "NAME", nullptr, &e), E4_PARM_NULL);
  error4set(&c4, 0);
  EXPECT_EQ(expr4parseLow(data, nullptr, nullptr, &e), E4_PARM_NULL);
}

TEST_F(Expr4Parse, SourceTextIsKeptExactly) {
  for (const char* text : {"imageID,", "imageid)", "  NAME  ", "NAME,garbage("}) {
    c4.errExpr = 0;
    EXPR4* e = parse(text);
    ASSERT_NE(e, nullptr) << text;
    EXPECT_STREQ(expr4source(e), text);
    EXPECT_NE(e->source, text);
  }
  // "imageID," keys exactly as "imageID".
  setLong("IMAGEID", 42);
  EXPECT_EQ(key("IMAGEID,"), key("IMAGEID"));
  EXPECT_EQ(expr4type(parse("IMAGEID,")), 'I');
}

TEST_F(Expr4Parse, TypesAndLengths) {
  struct Case {
    const char* text;
    char type;
    int len;
  } cases[] = {
      {"STR(albumID,11,0) + STR(imageID,11,0)", 'C', 22},
      {"NAME", 'C', 10},
      {"NAME + CODE", 'C', 15},
      {"NAME - CODE", 'C', 15},
      {"imageID", 'I', 4},
      {"Date", 'n', 8},
      {"AMOUNT", 'N', 8},
      {"BIRTH", 'D', 8},
      {"BIRTH + 1", 'd', 8},
      {"BIRTH - BIRTH", 'n', 8},
      {"FLAG", 'L', 4},
      {".NOT. DELETED()", 'L', 4},
      {"PRICE", 'Y', 8},
      {"STAMP", 'T', 8},
      {"WNAME", 'W', 20},
      {"WNAME + WNAME", 'W', 40},
      {"OWIDE", 'O', 12},
      {"NOTES", 'C', kExpr4MemoMax},
      {"QVAL", 'Q', 4},
      {"RVAL", 'R', 4},
      {"PVAL", 'P', 4},
      {"BIG", '1', 8},
      {"DAY2", '2', 6},
      {"TIM3", '3', 6},
      {"TS4", '4', 16},
      {"FLT", 'N', 6},
      {"STR(1)", 'C', 10},
      {"STR(1, -3)", 'C', 10},
      {"SUBSTR(NAME, 3)", 'C', 8},
      {"SUBSTR(NAME, 9, 5)", 'C', 2},
      {"SUBSTR(NAME, 20, 5)", 'C', 0},
      {"LEFT(NAME, 20)", 'C', 10},
      {"RIGHT(NAME, 3)", 'C', 3},
      {"PADL(CODE, 8)", 'C', 8},
      {"PADR(NAME, 4)", 'C', 4},
      {"DTOC(BIRTH)", 'C', 8},
      {"DTOC(BIRTH, 1)", 'C', 8},
      {"IIF(FLAG, NAME, CODE)", 'C', 10},
      {"IIF(FLAG, 1, COUNT)", 'n', 8},
      {"DESCEND(NAME)", 'C', 10},
      {"DESCEND(IMAGEID)", 'C', 4},
      {"ASCEND(BIRTH)", 'C', 8},
      {"ASCEND(FLAG)", 'C', 1},
      {"DATETIME(2005, 1, 31, 10, 20, 30)", 'T', 8},
      {"TIME()", 'C', 8},
      {"CHR(65) + DEL()", 'C', 2},
      {"L2BIN(1)", 'C', 4},
  };
  for (const Case& c : cases) {
    EXPR4* e = parse(c.text);
    ASSERT_NE(e, nullptr) << c.text << " " << lastCode;
    EXPECT_EQ(expr4type(e), c.type) << c.text;
    EXPECT_EQ(expr4len(e), c.len) << c.text;
  }
}

TEST_F(Expr4Parse, PostfixForm) {
  // Three logical operands joined by two .AND. make one entry with three parameters.
  EXPR4* e = parse("FLAG .AND. FLAG .AND. .T.");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->infoN, 4);
  EXPECT_EQ(e4functions[e->info[3].functionI].code, E4C_AND);
  EXPECT_EQ(e->info[3].numParms, 3);
  // .OR. binds looser than .AND.: a .AND. b .OR. c .AND. d
  e = parse(".T. .AND. .F. .OR. .T. .AND. .T.");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->infoN, 7);
  EXPECT_EQ(e4functions[e->info[2].functionI].code, E4C_AND);
  EXPECT_EQ(e4functions[e->info[5].functionI].code, E4C_AND);
  EXPECT_EQ(e4functions[e->info[6].functionI].code, E4C_OR);
  // An integer field where a number is expected compiles with the integer-to-double entry; the
  // folded parameters leave no constants behind.
  e = parse("STR(IMAGEID, 11, 0)");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->infoN, 2);
  EXPECT_EQ(e->info[0].functionI, E4I_FIELD_INT_DOUBLE);
  EXPECT_EQ(e->info[1].i1, 11);
  EXPECT_EQ(e->info[1].i2, 0);
  // The other implicit conversions.
  EXPECT_EQ(parse("BIRTH + 1")->info[0].functionI, E4I_FIELD_DATE_DOUBLE);
  EXPECT_EQ(parse("AMOUNT * 2")->info[0].functionI, E4I_FIELD_NUM_DOUBLE);
  EXPECT_EQ(parse("PRICE * 2")->info[0].functionI, E4I_FIELD_CURRENCY_DOUBLE);
  // Character fields joined by "+" are copied into place.
  EXPECT_EQ(parse("NAME + CODE")->info[0].functionI, E4I_FIELD_C_COPY);
  // DTOC with two arguments is DTOS.
  e = parse("DTOC(BIRTH, 1)");
  ASSERT_EQ(e->infoN, 2);
  EXPECT_EQ(e4functions[e->info[1].functionI].code, E4C_DTOS);
  // STR decimals are cut when the length leaves no room for them.
  e = parse("STR(1.5, 3, 5)");
  EXPECT_EQ(e->info[1].i2, 1);
  e = parse("STR(1.5, 1, 5)");
  EXPECT_EQ(e->info[1].i2, 0);
}

TEST_F(Expr4Parse, LexicalRules) {
  struct Case {
    const char* text;
    const char* value;  // expr4str
  } cases[] = {
      {"  1\t\n+  2", "3"},
      {"1 +\t2", nullptr},  // only blanks may stand before a value
      {"1.5.AND.x", nullptr},  // the point before AND ends the number
      {".5 + 1.", "1.5"},
      {"-2 + +3", "1"},
      {"'it''s'", nullptr},
      {"[a\"b'c]", "a\"b'c"},
      {"\"x\" + 'y'", "xy"},
      {"upper('a')", "A"},
      {"Str (7, 2)", " 7"},
      {".t. .and. .TRUE.", "T"},
      {"!.F.", "T"},
      {"1=>1 .AND. 2=<3 .AND. 1<>2 .AND. 1#2", "T"},
      {"2**3", "8"},
  };
  c4.errExpr = 0;
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      EXPECT_EQ(parse(c.text), nullptr) << c.text;
    } else {
      EXPECT_EQ(str(c.text), c.value) << c.text;
    }
  }
}

TEST_F(Expr4Parse, AliasesAndTagExpressions) {
  DATA4* other = createAllTypes("other.dbf");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(d4appendStart(other, 0), 0);
  ASSERT_EQ(d4blank(other), 0);
  ASSERT_EQ(f4assign(d4field(other, "NAME"), "Other"), 0);
  setText("NAME", "Mine");
  EXPECT_EQ(raw("OTHER->NAME"), "Other     ");
  EXPECT_EQ(raw("other.NAME + ALL->CODE"), "Other          ");
  EXPECT_EQ(raw("all.NAME"), "Mine      ");
  int tagMarker = 0;
  TAG4* tag = reinterpret_cast<TAG4*>(&tagMarker);
  c4.errExpr = 0;
  EXPECT_EQ(parse("OTHER->NAME", data, tag), nullptr);
  EXPECT_EQ(lastCode, E4_TAG_EXPR);
  EXPECT_EQ(parse("other.NAME", data, tag), nullptr);
  EXPECT_EQ(lastCode, E4_TAG_EXPR);
  EXPECT_NE(parse("ALL->NAME + NAME", data, tag), nullptr);
  EXPECT_EQ(parse("NOWHERE->NAME", data, tag), nullptr);
  EXPECT_EQ(lastCode, E4_DATA_NAME);
  // A "." after a name that is no alias starts an operator.
  EXPECT_EQ(str("FLAG.AND.FLAG"), "F");
  d4close(other);
}

}  // namespace
