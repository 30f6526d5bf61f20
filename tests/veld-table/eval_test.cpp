// veld-table eval run as a separate process: the four lines of a result for the catalog's tag
// expressions, and the code and message of failures with exit status 1.
#include <string>
#include <vector>

#include "tests/veld-table/veld_table_fixture.h"

namespace {

class VeldTableEval : public VeldTableFixture {
 protected:
  // Each test gets one record (42, 7, "Smith", 1) in a fresh table; fields are named in mixed case
  // and expressions use any case.
  void SetUp() override {
    ASSERT_EQ(tool({"create", "t.dbf", "IMAGEID:I", "ALBUMID:I", "NAME:C:10", "WHEN:B"}), 0) << out_;
    ASSERT_EQ(tool({"append", "t.dbf", "42", "7", "Smith", "1"}), 0) << out_;
  }
};

// STR(..., 11, 0) pads each number to 11 characters, so the sum has length 22 and its key is the
// text's bytes. The integer key 80 00 00 2A and the double key BF F0... are the value's big-endian
// bytes (0x2A, 0x3FF0...) with the top bit set or flipped.
TEST_F(VeldTableEval, PrintsTypeLengthValueAndKey) {
  struct Case {
    std::vector<std::string> args;
    const char* output;
  } cases[] = {
      {{"eval", "t.dbf", "STR(albumID,11,0) + STR(imageID,11,0)"},
       "type: C\nlength: 22\nvalue:           7         42\n"
       "key: 20 20 20 20 20 20 20 20 20 20 37 20 20 20 20 20 20 20 20 20 34 32\n"},
      {{"eval", "t.dbf", "imageID", "1"}, "type: I\nlength: 4\nvalue: 42\nkey: 80 00 00 2A\n"},
      {{"eval", "t.dbf", "WHEN"}, "type: n\nlength: 8\nvalue: 1\nkey: BF F0 00 00 00 00 00 00\n"},
      {{"eval", "t.dbf", "TRIM(NAME)"}, "type: C\nlength: 10\nvalue: Smith\\x00\\x00\\x00\\x00\\x00\n"
                                  "key: 53 6D 69 74 68 20 20 20 20 20\n"},
      {{"eval", "t.dbf", ".NOT. DELETED()"}, "type: L\nlength: 4\nvalue: T\nkey: 54\n"},
  };
  for (const Case& c : cases) {
    // The last argument names the failing case in the message.
    EXPECT_EQ(tool(c.args), 0) << c.args.back();
    EXPECT_EQ(out_, c.output) << c.args.back();
  }
}

TEST_F(VeldTableEval, Failures) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* output;
  } cases[] = {
      {{"eval", "t.dbf", "NOSUCH"}, 1, "veld-table: NOSUCH: error -210 (Unrecognized or Invalid Field Name) at expr4parse\n"},
      {{"eval", "t.dbf", "NAME +"}, 1, "veld-table: NAME +: error -490 (Unrecognized Value) at expr4parse\n"},
      {{"eval", "t.dbf", "imageID", "5"}, 1, "veld-table: t.dbf: error -70 (Reading File) at d4go\n"},
      {{"eval", "t.dbf"}, 2,
       "veld-table: eval needs a table, an expression and maybe a record number\n"
       "Usage: veld-table eval TABLE.dbf EXPR [RECNO]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool(c.args), c.status) << c.args.back();
    EXPECT_EQ(out_, c.output) << c.args.back();
  }
}

}  // namespace
