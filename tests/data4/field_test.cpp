// Field access: the stored encoding of each type through the f4 writers and readers, null bits,
// field lookup, lock enforcement, and the shared text and date conversions.
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/code4/error4loc.h"
#include "tests/data4/data4_fixture.h"

namespace {

struct LtoaCase {
  long value;
  int width;
  const char* text;
};

// The rows pin down the width rules of c4ltoa45. A positive width right-aligns the digits with
// spaces. A negative width pads with zeros to its absolute size and keeps the sign in front, so
// -42 in -5 gives "-0042". A value that does not fit fills the whole width with '*', as 12345 in 3
// and -7 in 1 show. LONG_MIN in 20 is exactly 20 characters wide.
TEST(D4Conversions, c4ltoa45) {
  const LtoaCase cases[] = {
      {-5, 4, "  -5"}, {12345, 3, "***"},  {42, -5, "00042"}, {-42, -5, "-0042"}, {0, 3, "  0"},
      {7, 1, "7"},     {-7, 1, "*"},       {LONG_MIN, 20, "-9223372036854775808"}, {123, 3, "123"},
  };
  for (const LtoaCase& c : cases) {
    // Zeroing gives EXPECT_STREQ a terminator after the width even where c4ltoa45 writes none.
    char buffer[32] = {0};
    c4ltoa45(c.value, buffer, c.width);
    EXPECT_STREQ(buffer, c.text) << c.value << " in " << c.width;
  }
}

// len is the whole width and dec the digits after the point. result is the code c4dtoa45 is
// expected to return.
struct DtoaCase {
  double value;
  int len;
  int dec;
  const char* text;
  int result;
};

// The rows show the shortening rules. When the width is short, the leading zero is dropped: 0.5 in
// 3,2 gives ".50". A negative value that rounds to zero prints with no sign: -0.001 gives " 0.00".
// 99.96 in 4,1 rounds to 100.0, which needs 5 characters, so it becomes stars with a nonzero code,
// like 1e10, 1e300 and NaN.
TEST(D4Conversions, c4dtoa45) {
  const DtoaCase cases[] = {
      {2.5, 6, 2, "  2.50", 0},       {0.5, 4, 2, "0.50", 0},          {0.5, 3, 2, ".50", 0},
      {-0.001, 5, 2, " 0.00", 0},     {-2.25, 6, 2, " -2.25", 0},      {1e10, 5, 0, "*****", -440},
      {NAN, 4, 1, "****", -440},      {123.456, 5, 1, "123.5", 0},     {99.96, 4, 1, "****", -440},
      {1e300, 3, 0, "***", -440},     {7.0, 3, 0, "  7", 0},
  };
  for (const DtoaCase& c : cases) {
    char buffer[32] = {0};
    EXPECT_EQ(c4dtoa45(c.value, buffer, c.len, c.dec), c.result) << c.value;
    EXPECT_STREQ(buffer, c.text) << c.value << " as " << c.len << "," << c.dec;
  }
}

// c4atod reads only the first n characters, so "12345" with 3 gives 123. It skips leading blanks
// and stops at trailing junk, and "nan" yields 0.0. c4atol stops at the point ("12.9" gives 12),
// clamps out-of-range text to LONG_MAX or LONG_MIN, and gives 0 for empty input.
TEST(D4Conversions, TextToNumbers) {
  EXPECT_EQ(c4atod(" 12.5xyz", 8), 12.5);
  EXPECT_EQ(c4atod("  -3.25e2", 9), -325.0);
  EXPECT_EQ(c4atod("nan", 3), 0.0);
  EXPECT_EQ(c4atod("12345", 3), 123.0);
  EXPECT_EQ(c4atol("   -77 ", 7), -77);
  EXPECT_EQ(c4atol("12.9", 4), 12);
  EXPECT_EQ(c4atol("99999999999999999999999", 23), LONG_MAX);
  EXPECT_EQ(c4atol("-99999999999999999999999", 24), LONG_MIN);
  EXPECT_EQ(c4atol("", 0), 0);
}

// date4long maps CCYYMMDD text to a day number. All blanks or all zeros give 0. A date that cannot
// exist gives -1: 1900-02-29 is not a leap day, month 13 is invalid, and a letter is not a digit.
TEST(D4Conversions, Dates) {
  struct {
    const char* text;
    long day;
  } cases[] = {{"20050704", 2453556}, {"00010101", 1721426}, {"20000229", 2451604}, {"19000229", -1},
               {"        ", 0},        {"00000000", 0},       {"2005A704", -1},      {"20051301", -1}};
  for (const auto& c : cases) EXPECT_EQ(date4long(c.text), c.day) << c.text;
  char text[9] = {0};
  // date4assign must write back the same eight characters, so each row is a full round trip
  // through the day number.
  for (const char* d : {"20050704", "00010101", "20000229", "19991231", "99991231"}) {
    date4assign(text, date4long(d));
    EXPECT_STREQ(text, d);
  }
  // Day 0 comes back as eight blanks, and a day number out of range as eight stars.
  date4assign(text, 0);
  EXPECT_STREQ(text, "        ");
  date4assign(text, 99999999);
  EXPECT_STREQ(text, "********");
}

// Each test starts with a fresh table holding one blank record that has a field of every type. NI
// and NC are created with r4null, so the table carries null flags.
class D4FieldTest : public Data4Test {
 protected:
  void SetUp() override {
    Data4Test::SetUp();
    // Each entry is a name and a type, then a length, decimals and, for NI and NC, r4null. The
    // declared length is not always the stored one: B is given 0 yet holds 8 bytes, as BlankValues
    // checks.
    d = create("f.dbf", {{"I", 'I'},      {"B", 'B', 0, 2}, {"W", 'W', 64}, {"O", 'O', 8},  {"C", 'C', 5},
                         {"N", 'N', 4},   {"N2", 'N', 6, 2}, {"D", 'D'},     {"L", 'L'},     {"Y", 'Y'},
                         {"T", 'T'},      {"Q", 'Q'},       {"R", 'R'},     {"P", 'P'},     {"Z", 'Z', 3},
                         {"NI", 'I', 0, 0, r4null}, {"NC", 'C', 2, 0, r4null}});
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d4appendBlank(d), 0);
  }
  void TearDown() override {
    if (d) d4close(d);
    Data4Test::TearDown();
  }
  FIELD4* f(const char* name) { return d4field(d, name); }
  // Copies len raw bytes of the field from the current record buffer, with no conversion, so tests
  // can check the stored encoding.
  Bytes bytes(const char* name) {
    FIELD4* field = f(name);
    return Bytes(f4ptr(field), f4ptr(field) + field->len);
  }
  DATA4* d = nullptr;
};

// In a blank record the binary types are zero-filled and C, N and D are blank-filled. The blank
// date reads back as day 0.
TEST_F(D4FieldTest, BlankValues) {
  EXPECT_EQ(bytes("I"), Bytes(4, 0));
  EXPECT_EQ(bytes("B"), Bytes(8, 0));
  EXPECT_EQ(bytes("W"), Bytes(64, 0));
  EXPECT_EQ(bytes("C"), Bytes(5, ' '));
  EXPECT_EQ(bytes("Z"), Bytes(3, 0));
  EXPECT_EQ(bytes("N"), Bytes(4, ' '));
  EXPECT_EQ(bytes("D"), Bytes(8, ' '));
  EXPECT_EQ(f4long(f("D")), 0);
}

// Halves are rounded away from zero, as xBase text has them and files written elsewhere hold them
// (a printf-style conversion would round exact halves to even: 2.5 to "2").
TEST_F(D4FieldTest, NumericTextRoundsHalvesAwayFromZero) {
  struct Case {
    const char* field;
    double value;
    const char* text;
  };
  // 0.125 is exact in binary, so it is a true half and goes to 0.13. 2.4999999 stays below the
  // half and becomes 2.
  const Case cases[] = {
      {"N", 2.5, "   3"},  {"N", -2.5, "  -3"}, {"N", 0.5, "   1"},  {"N", -0.5, "  -1"},
      {"N", 3.5, "   4"},  {"N", 2.4999999, "   2"}, {"N", 1.0, "   1"},
      {"N2", 0.125, "  0.13"}, {"N2", -0.125, " -0.13"}, {"N2", 1.005, "  1.00"},  // 1.005 lies below the half
  };
  for (const Case& c : cases) {
    // Each assignment overwrites the previous value in the same field, so the rows do not depend
    // on each other.
    ASSERT_EQ(f4assignDouble(f(c.field), c.value), 0);
    EXPECT_EQ(std::string(f4str(f(c.field))), c.text) << c.field << " " << c.value;
  }
}

TEST_F(D4FieldTest, IntegersAndDoubles) {
  ASSERT_EQ(f4assignLong(f("N"), -5), 0);
  EXPECT_EQ(bytes("N"), (Bytes{' ', ' ', '-', '5'}));
  ASSERT_EQ(f4assignLong(f("I"), -5), 0);
  EXPECT_EQ(bytes("I"), (Bytes{0xFB, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(f4long(f("I")), -5);
  EXPECT_EQ(f4double(f("I")), -5.0);
  ASSERT_EQ(f4assignDouble(f("B"), 2.5), 0);
  double stored;
  // memcpy reads the stored double without assuming the record buffer is aligned.
  std::memcpy(&stored, f4ptr(f("B")), 8);
  EXPECT_EQ(stored, 2.5);
  EXPECT_EQ(f4long(f("B")), 2);
  ASSERT_EQ(f4assignDouble(f("N2"), 2.5), 0);
  EXPECT_EQ(std::string(f4str(f("N2"))), "  2.50");
  EXPECT_EQ(f4double(f("N2")), 2.5);
  ASSERT_EQ(f4assignDouble(f("I"), -2.7), 0);
  EXPECT_EQ(f4long(f("I")), -2);
  ASSERT_EQ(f4assignDouble(f("I"), 1e20), 0);
  EXPECT_EQ(f4long(f("I")), INT32_MAX);
  ASSERT_EQ(f4assignDouble(f("N"), 123456.0), 0);  // does not fit: stars, not an error
  EXPECT_EQ(std::string(f4str(f("N"))), "****");
  ASSERT_EQ(f4assignInt(f("Q"), -2), 0);
  EXPECT_EQ(f4long(f("Q")), -2);
  ASSERT_EQ(f4assignInt(f("R"), 65535), 0);
  EXPECT_EQ(f4long(f("R")), 65535);
  ASSERT_EQ(f4assignLong(f("P"), 123456), 0);
  EXPECT_EQ(f4long(f("P")), 123456);
  // f4assignLong on a date field takes a day number: 2453556 is written as "20050704", matching
  // the Dates rows.
  ASSERT_EQ(f4assignLong(f("D"), 2453556), 0);
  EXPECT_EQ(std::string(f4str(f("D"))), "20050704");
  ASSERT_EQ(f4assignDouble(f("Y"), 12.3456), 0);
  EXPECT_EQ(f4double(f("Y")), 12.3456);
  // With 2 decimals f4currency truncates 12.3456 to "12.34" rather than rounding it to 12.35.
  EXPECT_STREQ(f4currency(f("Y"), 2), "12.34");
  ASSERT_EQ(f4assignCurrency(f("Y"), "-0.5"), 0);
  EXPECT_STREQ(f4currency(f("Y"), 4), "-0.5000");
}

// C is padded with blanks or cut to its 5 bytes. Text put into N is right-aligned, and too-long
// text keeps its leftmost 4 characters: "123456" gives "1234".
TEST_F(D4FieldTest, TextAndWideText) {
  ASSERT_EQ(f4assign(f("C"), "ab"), 0);
  EXPECT_EQ(std::string(f4str(f("C"))), "ab   ");
  ASSERT_EQ(f4assign(f("C"), "abcdefgh"), 0);
  EXPECT_EQ(std::string(f4str(f("C"))), "abcde");
  ASSERT_EQ(f4assign(f("N"), "12"), 0);
  EXPECT_EQ(std::string(f4str(f("N"))), "  12");
  ASSERT_EQ(f4assign(f("N"), "123456"), 0);
  EXPECT_EQ(std::string(f4str(f("N"))), "1234");

  ASSERT_EQ(f4assignWide(f("W"), u"abc"), 0);
  Bytes w(64, 0);
  // W holds UTF-16 code units in little-endian order, and the bytes after the text stay zero.
  w[0] = 'a', w[2] = 'b', w[4] = 'c';
  EXPECT_EQ(bytes("W"), w);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(f4str(f("W")))), u"abc");
  ASSERT_EQ(f4assignWide(f("O"), u"abc"), 0);
  // The O field is 10 bytes: up to four code units, then a two-byte count of units. "abc" stores
  // count 3. "abcdefgh" is cut to four units with count 4.
  EXPECT_EQ(bytes("O"), (Bytes{'a', 0, 'b', 0, 'c', 0, 0, 0, 3, 0}));
  ASSERT_EQ(f4assignWide(f("O"), u"abcdefgh"), 0);
  EXPECT_EQ(bytes("O"), (Bytes{'a', 0, 'b', 0, 'c', 0, 'd', 0, 4, 0}));
  // 40 units into 64 bytes keeps 32 units and fills the field, with no room left for a terminator.
  std::u16string longText(40, u'x');
  ASSERT_EQ(f4assignWide(f("W"), longText.c_str()), 0);
  Bytes cut;
  for (int i = 0; i < 32; ++i) cut.insert(cut.end(), {'x', 0});
  EXPECT_EQ(bytes("W"), cut);

  // Text put into a date field is stored as given, so an impossible date reads back as -1, as in
  // date4long. "y" reads true in L.
  ASSERT_EQ(f4assign(f("D"), "2005A704"), 0);
  EXPECT_EQ(f4long(f("D")), -1);
  ASSERT_EQ(f4assign(f("L"), "y"), 0);
  EXPECT_EQ(f4true(f("L")), 1);
}

TEST_F(D4FieldTest, DateTime) {
  char* p = f4assignPtr(f("T"));
  const int32_t day = 2453556;
  // 13:05:09 is 47109 seconds, so ms is 47109000. T holds the day number, then the milliseconds,
  // each as 4 native bytes.
  const int32_t ms = (13 * 3600 + 5 * 60 + 9) * 1000;
  std::memcpy(p, &day, 4);
  std::memcpy(p + 4, &ms, 4);
  EXPECT_STREQ(f4dateTime(f("T")), "2005070413:05:09");
}

// The op's return value is ignored; the test checks the error code and the record bytes instead.
struct Unsupported {
  const char* what;
  int (*op)(FIELD4*);
  const char* field;
};

TEST_F(D4FieldTest, OperationsRefusedForTheType) {
  const Unsupported cases[] = {
      {"assignLong on L", [](FIELD4* x) { return f4assignLong(x, 1); }, "L"},
      {"assignDouble on W", [](FIELD4* x) { return f4assignDouble(x, 1.0); }, "W"},
      {"assignInt on D", [](FIELD4* x) { return f4assignInt(x, 1); }, "D"},
      {"assignWide on C", [](FIELD4* x) { return f4assignWide(x, u"a"); }, "C"},
      {"long of T", [](FIELD4* x) { return static_cast<int>(f4long(x)); }, "T"},
      {"true of I", [](FIELD4* x) { return f4true(x); }, "I"},
  };
  // The record is compared byte for byte before and after, which proves that a refused op writes
  // nothing.
  for (const Unsupported& c : cases) {
    const Bytes before(d->record, d->record + d->dataFile->recLen);
    c.op(f(c.field));
    EXPECT_EQ(takeError(), E4_PARM) << c.what;
    EXPECT_EQ(c4.errorCode2, L4_DESC_FIELD_FUNCTION_TYPE) << c.what;
    EXPECT_EQ(Bytes(d->record, d->record + d->dataFile->recLen), before) << c.what;
  }
}

// NI owns bit 0x01 and NC owns bit 0x02 in the null-flags byte: setting NC gives 0x02, then NI
// gives 0x03. Assigning a value to NI clears only its own bit. The bits survive a write, close and
// reopen. A field without r4null refuses a null with E4_PARM.
TEST_F(D4FieldTest, NullBits) {
  ASSERT_NE(d->nullFlags, nullptr);
  EXPECT_EQ(f4null(f("NI")), 0);
  ASSERT_EQ(f4assignNull(f("NC")), 0);
  EXPECT_EQ(f4null(f("NC")), 1);
  EXPECT_EQ(static_cast<unsigned char>(d->record[d->nullFlags->offset]), 0x02);
  ASSERT_EQ(f4assignNull(f("NI")), 0);
  EXPECT_EQ(static_cast<unsigned char>(d->record[d->nullFlags->offset]), 0x03);
  ASSERT_EQ(f4assignLong(f("NI"), 1), 0);
  EXPECT_EQ(f4null(f("NI")), 0);
  EXPECT_EQ(f4null(f("NC")), 1);
  ASSERT_EQ(d4write(d, -1), 0);
  ASSERT_EQ(d4close(d), 0);
  d = d4open(&c4, path("f.dbf").c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(f4null(f("NC")), 1);
  EXPECT_EQ(f4null(f("NI")), 0);
  EXPECT_EQ(f4assignNull(f("I")), E4_PARM);
  takeError();
}

// Field numbers start at 1, so 17 fields go up to number 17 and 18 is refused. Name lookup ignores
// case and trailing blanks: "n2  " finds 7. With errFieldName cleared, d4fieldNumber returns
// E4_FIELD_NAME without setting errorCode. The _NullFlags system field cannot be looked up.
TEST_F(D4FieldTest, LookupAndNumbers) {
  EXPECT_EQ(d4numFields(d), 17);
  EXPECT_EQ(d4fieldNumber(d, "n2  "), 7);
  EXPECT_EQ(f4number(d4fieldJ(d, 7)), 7);
  EXPECT_EQ(d4fieldJ(d, 18), nullptr);
  EXPECT_EQ(takeError(), E4_PARM);
  EXPECT_EQ(d4field(d, "NOPE"), nullptr);
  EXPECT_EQ(takeError(), E4_FIELD_NAME);
  EXPECT_EQ(c4.errorCode2, L4_D4FIELDNUMBER);
  c4.errFieldName = 0;
  EXPECT_EQ(d4fieldNumber(d, "NOPE"), E4_FIELD_NAME);
  EXPECT_EQ(c4.errorCode, 0);
  EXPECT_EQ(d4field(d, "_NullFlags"), nullptr) << "the system field is not a user field";
}

TEST_F(D4FieldTest, LockEnforcement) {
  // The flag is set before the reopen, so the reopened table enforces locks. Record 1 is unlocked
  // there, so the assignment returns E4_LOCK until d4lock(d, 1) succeeds.
  c4.lockEnforce = 1;
  ASSERT_EQ(d4close(d), 0);
  d = d4open(&c4, path("f.dbf").c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(f4assignLong(f("I"), 3), E4_LOCK);
  takeError();
  ASSERT_EQ(d4lock(d, 1), 0);
  EXPECT_EQ(f4assignLong(f("I"), 3), 0);
  c4.lockEnforce = 0;
}

}  // namespace
