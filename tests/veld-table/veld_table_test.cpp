// veld-table as people use it: create, append, dump (text and JSON), pack and check, with the exit
// statuses 0 (done), 1 (engine error or unsound table) and 2 (usage), run as a separate process.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/veld-table/veld_table_fixture.h"

namespace {

using VeldTableTest = VeldTableFixture;
using veld::test::ToolResult;

TEST_F(VeldTableTest, CreateAppendDumpPackCheck) {
  // Field types include W, M and B, and widths on C and N, with N having two decimals.
  ASSERT_EQ(run({"create", "t.dbf", "ID:I", "NAME:W:63", "NOTE:M", "WHEN:B", "CODE:C:4", "N:N:6:2", "D:D", "L:L"}).status, 0);
  // With no records the file is header only: 32 bytes per field plus 33 plus 263, the same sum
  // used for the two-field table below.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "t.dbf"), 32u * 8 + 33 + 263);
  ASSERT_EQ(run({"append", "t.dbf", "7", "Grüße", "memo ü", "2.5", "ab", "12.25", "20050704", "T"}).status, 0);
  // Empty values for every field but L: the JSON below shows them as "", 0 for WHEN, and null for
  // N.
  ASSERT_EQ(run({"append", "t.dbf", "-1", "", "", "", "", "", "", "F"}).status, 0);
  const ToolResult json = run({"dump", "--json", "t.dbf"});
  ASSERT_EQ(json.status, 0) << json.out;
  // NAME was declared W:63 but is reported with length 64.
  EXPECT_EQ(json.out,
            "{\"fields\":[{\"name\":\"ID\",\"type\":\"I\",\"len\":4,\"dec\":0},{\"name\":\"NAME\",\"type\":\"W\","
            "\"len\":64,\"dec\":0},{\"name\":\"NOTE\",\"type\":\"M\",\"len\":4,\"dec\":0},{\"name\":\"WHEN\",\"type\":"
            "\"B\",\"len\":8,\"dec\":0},{\"name\":\"CODE\",\"type\":\"C\",\"len\":4,\"dec\":0},{\"name\":\"N\",\"type\":"
            "\"N\",\"len\":6,\"dec\":2},{\"name\":\"D\",\"type\":\"D\",\"len\":8,\"dec\":0},{\"name\":\"L\",\"type\":"
            "\"L\",\"len\":1,\"dec\":0}],\"records\":[{\"_deleted\":false,\"ID\":7,\"NAME\":\"Grüße\",\"NOTE\":"
            "\"memo ü\",\"WHEN\":2.5,\"CODE\":\"ab\",\"N\":12.25,\"D\":\"20050704\",\"L\":true},{\"_deleted\":false,"
            "\"ID\":-1,\"NAME\":\"\",\"NOTE\":\"\",\"WHEN\":0,\"CODE\":\"\",\"N\":null,\"D\":\"\",\"L\":false}]}\n");
  const ToolResult text = run({"dump", "t.dbf"});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("records: 2"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("1: ID=7 NAME=Grüße NOTE=memo ü WHEN=2.5 CODE=ab N=12.25 D=20050704 L=T"), std::string::npos)
      << text.out;
  const ToolResult check = run({"check", "t.dbf"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "t.dbf: sound\n");
  // Pack must leave a table that still checks sound.
  EXPECT_EQ(run({"pack", "t.dbf"}).status, 0);
  EXPECT_EQ(run({"check", "t.dbf"}).status, 0);
}

TEST_F(VeldTableTest, FoxPro2xStyle) {
  ASSERT_EQ(run({"create", "--fox2x", "old.dbf", "A:C:5", "M:M"}).status, 0);
  ASSERT_EQ(run({"append", "old.dbf", "hi", "memo"}).status, 0);
  const ToolResult json = run({"dump", "--json", "old.dbf"});
  EXPECT_NE(json.out.find("\"records\":[{\"_deleted\":false,\"A\":\"hi\",\"M\":\"memo\"}]"), std::string::npos)
      << json.out;
  std::ifstream in(dir_ / "old.dbf", std::ios::binary);
  // The first header byte of a table made with --fox2x must read 0xF5.
  EXPECT_EQ(in.get(), 0xF5);
}

struct UsageCase {
  std::vector<std::string> args;
  int status;
  const char* says;
};

TEST_F(VeldTableTest, UsageAndEngineErrors) {
  // t.dbf exists before the cases run, so creating it again fails with -20 and the appends reach a
  // real two-field table.
  ASSERT_EQ(run({"create", "t.dbf", "ID:I", "C:C:3"}).status, 0);
  // Status 2 marks argument errors caught before the engine runs, such as 99999999999 not fitting
  // the integer field ID; status 1 marks engine error codes.
  const UsageCase cases[] = {
      {{}, 2, "Usage: veld-table"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"create", "x.dbf"}, 2, "at least one field"},
      {{"create", "x.dbf", "ID"}, 2, "NAME:TYPE"},
      {{"create", "x.dbf", "ID:I:abc"}, 2, "NAME:TYPE"},
      {{"create", "x.dbf", "ID:K"}, 1, "error -220"},
      {{"create", "--fox2x", "x.dbf", "ID:I"}, 1, "error -200"},
      {{"create", "t.dbf", "ID:I"}, 1, "error -20"},
      {{"append", "t.dbf", "1"}, 2, "2 fields, 1 values"},
      {{"append", "t.dbf", "x", "abc"}, 2, "field ID"},
      {{"append", "t.dbf", "1", "abcd"}, 2, "longer than 3"},
      {{"append", "t.dbf", "99999999999", "a"}, 2, "field ID"},
      {{"dump", "missing.dbf"}, 1, "missing.dbf: error -64"},
      {{"dump"}, 2, "one file"},
      {{"pack"}, 2, "one file"},
      {{"check", "missing.dbf"}, 1, "error -64"},
  };
  for (const UsageCase& c : cases) {
    const ToolResult r = run(c.args);
    std::string shown;
    // Joins the arguments so a failure shows which command ran.
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << shown << "\n" << r.out;
  }
  // The refused appends left the table empty.
  EXPECT_EQ(run({"dump", "--json", "t.dbf"}).out,
            "{\"fields\":[{\"name\":\"ID\",\"type\":\"I\",\"len\":4,\"dec\":0},{\"name\":\"C\",\"type\":\"C\","
            "\"len\":3,\"dec\":0}],\"records\":[]}\n");
}

TEST_F(VeldTableTest, CheckReportsDamage) {
  ASSERT_EQ(run({"create", "t.dbf", "ID:I", "M:M"}).status, 0);
  ASSERT_EQ(run({"append", "t.dbf", "1", "one"}).status, 0);
  ASSERT_EQ(run({"append", "t.dbf", "2", "two"}).status, 0);
  {
    // Record 2 points at record 1's memo block.
    std::fstream f(dir_ / "t.dbf", std::ios::in | std::ios::out | std::ios::binary);
    // The header of a two-field table, plus one record of 9 bytes: one deletion byte and two
    // 4-byte fields. Offset 5 inside record 2 is the first byte of its memo field, which now
    // points at record 1's block.
    const std::streamoff record2 = 32 * 2 + 33 + 263 + 9;
    f.seekp(record2 + 5);
    f.put(1);
  }
  const ToolResult r = run({"check", "t.dbf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("t.dbf: memo block 1 used by records 1 and 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("t.dbf: 1 problem"), std::string::npos) << r.out;
  // A damaged header is refused by the open, with its code.
  std::filesystem::resize_file(dir_ / "t.dbf", 20);
  const ToolResult shortFile = run({"check", "t.dbf"});
  EXPECT_EQ(shortFile.status, 1);
  EXPECT_NE(shortFile.out.find("error -200"), std::string::npos) << shortFile.out;
}

}  // namespace
