// The class layer: Field4info's name rules and growth, Data4 create/open/close, the Str4
// assignments on binary and text fields, the text slot's forms, and Field4memo.
#include <cstring>

#include "engine/classes/code4.h"
#include "engine/classes/data4.h"
#include "engine/classes/field4.h"
#include "engine/classes/field4info.h"
#include "tests/data4/data4_fixture.h"

namespace {

// Runs on top of Data4Test's own context with a second context, this Code4, which the class layer
// uses. Errors are kept quiet and nothing is logged. Compatibility is 30 because the I, B and W
// types used below need it at create time.
class D4ClassTest : public Data4Test {
 protected:
  void SetUp() override {
    Data4Test::SetUp();
    ASSERT_EQ(code.init(), 0);
    code.errOff() = 1;
    code.log() = 0;
    code.compatibility() = 30;
  }
  void TearDown() override {
    // This context is undone first, and then the base fixture undoes its own context and removes
    // the scratch folder.
    code.initUndo();
    Data4Test::TearDown();
  }
  Code4 code;
};

// Names are upper-cased and cut at the first blank ("a very long name" becomes "A") or at ten
// characters ("fileNameIsLong" becomes "FILENAMEIS"). After the last field, fields() holds an
// entry with a null name. A W field of length 63 comes out of create as 64.
TEST_F(D4ClassTest, Field4infoNamesAndTerminator) {
  Field4info info(code);
  ASSERT_EQ(info.add("imageID", 'I'), 0);
  ASSERT_EQ(info.add("a very long name", 'C', 12), 0);
  ASSERT_EQ(info.add("fileNameIsLong", 'W', 63), 0);
  EXPECT_EQ(info.numFields(), 3);
  EXPECT_STREQ(info.fields()[0].name, "IMAGEID");
  EXPECT_STREQ(info.fields()[1].name, "A");
  EXPECT_STREQ(info.fields()[2].name, "FILENAMEIS");
  EXPECT_EQ(info.fields()[3].name, nullptr);
  Data4 data;
  ASSERT_EQ(data.create(code, path("cls.dbf").c_str(), info), 0);
  EXPECT_EQ(data.numFields(), 3);
  EXPECT_EQ(d4field(data, "FILENAMEIS")->len, 64);
  EXPECT_EQ(data.close(), 0);
  EXPECT_FALSE(data.isValid());
  // The table is opened by its name without the extension.
  ASSERT_EQ(data.open(code, path("cls").c_str()), 0);
  EXPECT_EQ(data.recCount(), 0);
  data.close();
  EXPECT_NE(Data4().open(code, path("missing").c_str()), 0);
}

TEST_F(D4ClassTest, Str4AssignmentsAndText) {
  Field4info info(code);
  info.add("I", 'I');
  info.add("B", 'B', 0, 2);
  info.add("B0", 'B');
  info.add("N", 'N', 6, 2);
  info.add("C", 'C', 4);
  info.add("M", 'M');
  Data4 data;
  ASSERT_EQ(data.create(code, path("s.dbf").c_str(), info), 0);
  ASSERT_EQ(data.appendBlank(), 0);
  Field4 i(data, "I"), b(data, "B"), b0(data, "B0"), n(data, "N"), c(data, "C");
  ASSERT_TRUE(i.isValid() && b.isValid() && n.isValid() && c.isValid());

  ASSERT_EQ(i.assignLong(-5), 0);
  // -5 is kept as four little-endian two's-complement bytes.
  EXPECT_EQ(Bytes(i.ptr(), i.ptr() + 4), (Bytes{0xFB, 0xFF, 0xFF, 0xFF}));
  EXPECT_STREQ(i.str(), "-5");
  ASSERT_EQ(i.assignLong(0), 0);
  EXPECT_STREQ(i.str(), "0");
  ASSERT_EQ(b.assignDouble(2.5), 0);
  double stored;
  std::memcpy(&stored, b.ptr(), 8);
  EXPECT_EQ(stored, 2.5);
  EXPECT_STREQ(b.str(), "2.50");
  ASSERT_EQ(b.assignDouble(-0.25), 0);
  EXPECT_STREQ(b.str(), "-0.25");
  ASSERT_EQ(b.assignLong(7), 0);
  EXPECT_EQ(b.getDouble(), 7.0) << "a B field keeps its double encoding";
  ASSERT_EQ(i.assignDouble(12.9), 0);
  EXPECT_EQ(i.getLong(), 12) << "an I field keeps its 4 bytes";
  ASSERT_EQ(b0.assignDouble(123.0), 0);
  EXPECT_STREQ(b0.str(), " 123");
  ASSERT_EQ(n.assignDouble(2.5), 0);
  EXPECT_EQ(std::string(n.ptr(), 6), "  2.50");
  // With these extra arguments, 42 fills the whole width of 6 with leading zeros.
  ASSERT_EQ(n.assignLong(42, -1, 1), 0);
  EXPECT_EQ(std::string(n.ptr(), 6), "000042");
  // Short text is padded with blanks to the field's 4 bytes. Longer text is cut at 4, even when
  // its given length is 6.
  ASSERT_EQ(c.assign("ab"), 0);
  EXPECT_EQ(std::string(c.ptr(), 4), "ab  ");
  ASSERT_EQ(c.assign("abcdef", 6), 0);
  EXPECT_EQ(std::string(c.ptr(), 4), "abcd");
  ASSERT_EQ(c.set('z'), 0);
  EXPECT_STREQ(c.str(), "zzzz");
  // The assignments mark the record as changed before it is written.
  EXPECT_EQ(data.changed(), 1);
  ASSERT_EQ(data.write(), 0);

  Field4memo m(data, "M");
  // "wide" is four UTF-16 units, so the memo holds 8 bytes. Re-reading record 1 shows what was
  // stored.
  ASSERT_EQ(m.assign(u"wide"), 0);
  ASSERT_EQ(data.write(), 0);
  ASSERT_EQ(data.go(1), 0);
  EXPECT_EQ(m.len(), 8u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(m.str())), u"wide");
  // setLen(4) keeps 4 bytes, which is two UTF-16 units, so "wi" is read back.
  ASSERT_EQ(m.setLen(4), 0);
  ASSERT_EQ(data.write(), 0);
  ASSERT_EQ(data.go(1), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(m.ptr())), u"wi");
  data.close();
}

}  // namespace
