// Key production: the byte patterns of double and integer keys, the 22-character two-part key, key
// lengths and pad bytes of every result type, TRIM keys, null-flag bytes, collations, and search
// keys built from text and from doubles.
#include "engine/expr4/expr4keyenc.h"
#include "tests/expr4/expr4_fixture.h"

namespace {

using Expr4Key = Expr4Test;

// Hex of the eight bytes e4keyDouble writes; the expected patterns show the sign bit set for
// non-negative values and every bit inverted for negative ones, so 1.0 (IEEE 3F F0 …) keys as BF
// F0 … and -1.0 (BF F0 …) as 40 0F FF ….
std::string keyOfDouble(double v) {
  char out[8];
  e4keyDouble(v, out);
  return hex(std::string(out, 8));
}

// Hex of the four-byte integer key, big-endian with the sign bit flipped, so -1 (FF FF FF FF) keys
// as 7F FF FF FF and sorts just below 0 at 80 00 00 00.
std::string keyOfInt(int32_t v) {
  char out[4];
  e4keyInt32(v, out);
  return hex(std::string(out, 4));
}

TEST(Expr4KeyBytes, WorkedExamples) {
  EXPECT_EQ(keyOfDouble(0.0), "80 00 00 00 00 00 00 00");
  // Negative zero keys exactly as zero, so the two compare equal in an index.
  EXPECT_EQ(keyOfDouble(-0.0), "80 00 00 00 00 00 00 00");
  EXPECT_EQ(keyOfDouble(-1.0), "40 0F FF FF FF FF FF FF");
  EXPECT_EQ(keyOfDouble(1.0), "BF F0 00 00 00 00 00 00");
  EXPECT_EQ(keyOfInt(0), "80 00 00 00");
  EXPECT_EQ(keyOfInt(-1), "7F FF FF FF");
  EXPECT_EQ(keyOfInt(1), "80 00 00 01");
}

TEST_F(Expr4Key, RecordKeys) {
  setLong("ALBUMID", 7);
  setLong("IMAGEID", 42);
  setDouble("DATE", 1.0);
  setText("NAME", "ab");
  setText("FLAG", "y");
  // STR(x,11,0) right-aligns each number in eleven characters, so 7 gives ten blanks then "7" and
  // 42 gives nine blanks then "42", 22 characters in all.
  EXPECT_EQ(key("STR(albumID,11,0) + STR(imageID,11,0)"),
            std::string(10, ' ') + "7" + std::string(9, ' ') + "42");
  // 42 is 0x2A, keyed with the sign bit set.
  EXPECT_EQ(hex(key("imageID")), "80 00 00 2A");
  EXPECT_EQ(hex(key("Date")), "BF F0 00 00 00 00 00 00");
  EXPECT_EQ(key("NAME"), "ab        ");
  EXPECT_EQ(key("TRIM(NAME)"), "ab        ");          // trailing zero bytes become blanks
  EXPECT_EQ(key("TRIM(NAME) + 'x'"), std::string("ab\0\0\0\0\0\0\0\0x", 11));  // inner ones stay
  EXPECT_EQ(key("FLAG"), "T");
  EXPECT_EQ(key("FLAG .AND. .F."), "F");
  // DESCEND inverts every byte of the ascending key: 80 00 00 2A becomes 7F FF FF D5.
  EXPECT_EQ(hex(key("DESCEND(IMAGEID)")), "7F FF FF D5");
  const int16_t q = -1;
  setRaw("QVAL", &q, 2);
  // A two-byte QVAL of -1 keys as the same four bytes as the 32-bit integer -1.
  EXPECT_EQ(hex(key("QVAL")), "7F FF FF FF");
  const uint16_t rv = 0x1234;
  setRaw("RVAL", &rv, 2);
  // RVAL's 0x1234 keys with no sign bit set, leaving the top byte 00.
  EXPECT_EQ(hex(key("RVAL")), "00 00 12 34");
  const int64_t price = -1;
  setRaw("PRICE", &price, 8);
  // The 64-bit PRICE keys like the 32-bit integers: big-endian with the sign bit flipped.
  EXPECT_EQ(hex(key("PRICE")), "7F FF FF FF FF FF FF FF");
  const int32_t stamp[2] = {2453402, 43200499};  // noon and 499 ms: rounds to noon
  setRaw("STAMP", stamp, 8);
  // The stored day 2453402 and 43200499 ms must key exactly as the built datetime at noon.
  EXPECT_EQ(key("STAMP"), key("DATETIME(2005, 1, 31, 12, 0, 0)"));
  const int16_t date2[3] = {2005, 1, 31};
  setRaw("DAY2", date2, 6);
  // DAY2's three parts are written big-endian with no sign flip: 2005 is 07 D5, 1 is 00 01, 31 is
  // 00 1F.
  EXPECT_EQ(hex(key("DAY2")), "07 D5 00 01 00 1F");
  const int16_t time3[3] = {13, 5, -1};
  setRaw("TIM3", time3, 6);
  // TIM3's parts get the sign flip: 13 becomes 80 0D and -1 becomes 7F FF.
  EXPECT_EQ(hex(key("TIM3")), "80 0D 80 05 7F FF");
  ASSERT_EQ(f4assignWide(field("WNAME"), u"A\u0142"), 0);
  // Wide text keys as big-endian UTF-16 code units: 'A' is 00 41, U+0142 is 01 42, and the unused
  // rest is zero.
  EXPECT_EQ(hex(key("WNAME").substr(0, 6)), "00 41 01 42 00 00");
}

TEST_F(Expr4Key, LengthsAndPads) {
  struct Case {
    const char* text;
    int keyLen;
    unsigned char pad;
  } cases[] = {{"NAME", 10, ' '},  {"BIRTH", 8, 0},   {"COUNT", 8, 0}, {"STAMP", 8, 0}, {"PRICE", 8, 0},
               {"DATE", 8, 0},     {"BIRTH + 1", 8, 0}, {"IMAGEID", 4, 0}, {"PVAL", 4, 0}, {"QVAL", 4, 0},
               {"RVAL", 4, 0},     {"FLAG", 1, 0},    {"BIG", 8, 0},   {"DAY2", 6, 0},  {"TIM3", 6, 0},
               {"TS4", 16, 0},     {"WNAME", 20, 0},  {"NULLI", 5, 0}, {"STR(NULLI)", 11, ' '}};
  for (const Case& c : cases) {
    EXPR4* e = parse(c.text);
    ASSERT_NE(e, nullptr) << c.text;
    EXPR4KEYINFO info;
    ASSERT_EQ(expr4keyInfo(e, &info), 0) << c.text;
    EXPECT_EQ(expr4keyLen(e), c.keyLen) << c.text;
    EXPECT_EQ(info.keyLen, c.keyLen) << c.text;
    EXPECT_EQ(info.pad, c.pad) << c.text;
    // Each length is checked three ways: expr4keyLen, the key facts, and the size of a key
    // actually built.
    EXPECT_EQ(static_cast<int>(key(c.text).size()), c.keyLen) << c.text;
  }
}

TEST_F(Expr4Key, NullFlagByte) {
  setLong("NULLI", 5);
  // The nullable field's key has one more byte in front of the integer key: 80 when a value is
  // present, then 80 00 00 05.
  EXPECT_EQ(hex(key("NULLI")), "80 80 00 00 05");
  ASSERT_EQ(f4assignNull(field("NULLI")), 0);
  EXPECT_EQ(hex(key("NULLI")), "00 00 00 00 00");  // a null keys alike whatever the bytes hold
  EXPR4* e = parse("NULLI");
  EXPR4KEYINFO info;
  ASSERT_EQ(expr4keyInfo(e, &info), 0);
  EXPECT_EQ(info.nullFlag, 1);
  char out[16];
  int len = 0;
  // A search key built from the text "5" carries the same present-flag byte as the record key.
  ASSERT_EQ(expr4strToKey(&info, "5", 1, out, &len), 0);
  EXPECT_EQ(hex(std::string(out, len)), "80 80 00 00 05");
}

TEST_F(Expr4Key, CollationsOtherThanMachineAreRefused) {
  EXPR4* e = parse("NAME");
  EXPR4* n = parse("IMAGEID");
  // A non-zero context collation makes key facts of a character expression fail with
  // E4_NOT_SUPPORTED.
  c4.collatingSequence = 1;
  EXPR4KEYINFO info;
  EXPECT_EQ(expr4keyInfo(e, &info), E4_NOT_SUPPORTED);
  // Clears the context error the refusal left, so the next call starts clean.
  error4set(&c4, 0);
  EXPECT_EQ(expr4keyInfo(n, &info), 0);  // numbers do not collate
  c4.collatingSequence = 0;
  ASSERT_EQ(expr4keyInfo(e, &info), 0);
  // Altering the collation in key facts already obtained makes the key build refuse them as well.
  info.collation = 2;
  char* k = nullptr;
  EXPECT_EQ(expr4keyWith(e, &k, &info), E4_NOT_SUPPORTED);
  error4set(&c4, 0);
  // Key facts of another expression are refused rather than misread.
  ASSERT_EQ(expr4keyInfo(n, &info), 0);
  EXPECT_EQ(expr4keyWith(e, &k, &info), E4_PARM);
}

TEST_F(Expr4Key, SearchKeys) {
  struct Case {
    const char* expr;
    const char* text;
    int len;
    std::string hexKey;
  } cases[] = {
      {"IMAGEID", "42", 2, "80 00 00 2A"},
      {"IMAGEID", "-1", 2, "7F FF FF FF"},
      {"DATE", "1", 1, "BF F0 00 00 00 00 00 00"},
      {"BIRTH", "00010101", 8, keyOfDouble(1721426)},
      {"FLAG", "  yes", 5, "54"},
      {"FLAG", "n", 1, "46"},
      {"FLAG", "?", 1, "46"},
      {"PRICE", "1", 1, "80 00 00 00 00 00 27 10"},
      {"RVAL", "-5", 2, "00 00 00 00"},
      {"NAME", "abcdefghijklmn", 14, "61 62 63 64 65 66 67 68 69 6A"},
      {"NAME", "ab", 2, "61 62"},
      {"DAY2", "20050131", 8, "07 D5 00 01 00 1F"},
      {"TIM3", "13:05:01", 8, "80 0D 80 05 80 01"},
      {"STAMP", "2005013112:00:00", 16, keyOfDouble(2453402.5)},
  };
  // Text search keys: FLAG turns "  yes" into T (54) and anything else into F (46); NAME cuts text
  // to its 10 bytes but leaves shorter text unpadded; PRICE "1" becomes 10000 (27 10); RVAL "-5"
  // becomes 0; BIRTH "00010101" is day 1721426.
  for (const Case& c : cases) {
    EXPR4* e = parse(c.expr);
    ASSERT_NE(e, nullptr) << c.expr;
    EXPR4KEYINFO info;
    ASSERT_EQ(expr4keyInfo(e, &info), 0);
    char out[32];
    int len = -1;
    ASSERT_EQ(expr4strToKey(&info, c.text, c.len, out, &len), 0) << c.expr;
    EXPECT_EQ(hex(std::string(out, len)), c.hexKey) << c.expr << " " << c.text;
  }
  struct DoubleCase {
    const char* expr;
    double value;
    int result;
    std::string hexKey;
  } doubles[] = {{"IMAGEID", 42.9, 4, "80 00 00 2A"}, {"DATE", -1.0, 8, "40 0F FF FF FF FF FF FF"},
                 {"PVAL", -3, 4, "00 00 00 00"},    {"PRICE", 0.0001, 8, "80 00 00 00 00 00 00 01"},
                 {"NAME", 1.0, E4_SEEK_DOUBLE, ""}, {"WNAME", 1.0, E4_SEEK_DOUBLE, ""},
                 {"FLAG", 1.0, E4_SEEK_DOUBLE, ""}, {"IMAGEID", 1e300, 4, "FF FF FF FF"}};
  // The result is the key length, or E4_SEEK_DOUBLE for the character, wide and logical
  // expressions; 42.9 keys as 42, PVAL -3 as 0, PRICE 0.0001 as one unit and 1e300 as the largest
  // integer key.
  for (const DoubleCase& c : doubles) {
    EXPR4* e = parse(c.expr);
    EXPR4KEYINFO info;
    ASSERT_EQ(expr4keyInfo(e, &info), 0);
    char out[32];
    const int rc = expr4doubleToKey(&info, c.value, out);
    EXPECT_EQ(rc, c.result) << c.expr;
    // Key bytes are compared only when the result is a length.
    if (rc > 0) {
      EXPECT_EQ(hex(std::string(out, rc)), c.hexKey) << c.expr;
    }
  }
}

}  // namespace
