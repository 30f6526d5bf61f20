// Interoperability with independent implementations of the formats: tables written by the engine
// are read back by python3-dbfread with the same values (memo text included), and Visual FoxPro
// tables written by python3-dbf are opened and read by the engine. Skipped only when python3 or
// the module is missing.
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/data4/data4verify.h"
#include "platform/codepage.h"
#include "tests/data4/data4_fixture.h"

namespace {

// The Debian interpreter first (it carries the Debian modules), then whatever python3 is on PATH.
std::string pythonWith(const char* module) {
  // Tries each interpreter in turn with a silent import probe and returns the first one that can
  // import the module. An empty result tells the caller to skip.
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(candidate) + " -c 'import " + module + "' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return candidate;
  }
  return "";
}

// Scripts are found in the source tree through VELD_SOURCE_DIR, not next to the test binary.
std::string script(const char* name) { return std::string(VELD_SOURCE_DIR) + "/tests/data4_interop/" + name; }

class D4InteropTest : public Data4Test {
 protected:
  // Runs dbfread over the table and compares with the expected JSON; the script prints the
  // difference when there is one.
  void expectDbfreadSees(const std::string& table, const std::string& expectedJson) {
    // The skip happens before any file is written, so a missing module never counts as a failure.
    const std::string python = pythonWith("dbfread");
    if (python.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    const std::string expected = path("expected.json");
    std::ofstream(expected) << expectedJson;
    // stderr is merged into the pipe so that Python errors appear in the failure message along
    // with the script's diff.
    const std::string command = python + " " + script("dbfread_check.py") + " " + table + " " + expected + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // The script's exit status, returned by pclose, decides the result; a nonzero status prints
    // everything it wrote.
    EXPECT_EQ(pclose(pipe), 0) << output;
  }

  void add(DATA4* d, std::initializer_list<std::pair<const char*, std::string>> values) {
    ASSERT_EQ(d4appendStart(d, 0), 0);
    d4blank(d);
    for (const auto& [name, text] : values) {
      FIELD4* f = d4field(d, name);
      ASSERT_NE(f, nullptr) << name;
      // The memo flag is tested, not the type letter, so every memo field takes the wide path
      // whatever its letter.
      if (f->type == 'W' || f->memo) {
        std::u16string wide;
        veld::platform::narrowToWide(veld::platform::kCodePageUtf8, text, &wide);
        if (f->memo)
          f4memoAssign(f, wide.c_str());
        else
          f4assignWide(f, wide.c_str());
      } else if (f->type == 'I') {
        f4assignLong(f, std::stol(text));
      } else if (f->type == 'B' || f->type == 'N') {
        f4assignDouble(f, std::stod(text));
      } else {
        f4assign(f, text.c_str());
      }
    }
    ASSERT_EQ(d4append(d), 0);
  }
};

// Three records are written, the second is deleted, and the table is packed, so dbfread should see
// exactly two rows.
TEST_F(D4InteropTest, DbfreadReadsVisualFoxProTables) {
  DATA4* d = create("vfp.dbf", {{"ID", 'I'}, {"PRICE", 'B', 0, 3}, {"NAME", 'C', 12}, {"WIDE", 'W', 20},
                                {"NOTES", 'M'}, {"QTY", 'N', 7, 2}, {"BORN", 'D'}, {"OK", 'L'}});
  ASSERT_NE(d, nullptr);
  add(d, {{"ID", "1"}, {"PRICE", "2.5"}, {"NAME", "abc"}, {"WIDE", "Grüße"}, {"NOTES", "Grüße"}, {"QTY", "12.25"},
          {"BORN", "20050704"}, {"OK", "T"}});
  add(d, {{"ID", "-7"}, {"PRICE", "-0.125"}, {"NAME", "gone"}, {"NOTES", "deleted"}});
  add(d, {{"ID", "2147483647"}, {"PRICE", "1e300"}, {"NAME", "twelve chars"}, {"WIDE", "0123456789"},
          {"NOTES", std::string(700, 'n')}, {"QTY", "-1.5"}, {"OK", "F"}});
  ASSERT_EQ(d4go(d, 2), 0);
  d4delete(d);
  ASSERT_EQ(d4pack(d), 0);
  ASSERT_EQ(d4close(d), 0);
  // Fields left unassigned read back as null, such as BORN in the last row, while OK set to F
  // reads as false.
  expectDbfreadSees(path("vfp.dbf"),
                    "[[1, 2.5, \"abc\", \"Grüße\", \"Grüße\", 12.25, \"20050704\", true],"
                    " [2147483647, 1e300, \"twelve chars\", \"0123456789\", \"" +
                        std::string(700, 'n') + "\", -1.5, null, false]]");
}

// The 611-character memo needs more than one memo block. The second record's unassigned date and
// logical come back null and its memo as an empty string.
TEST_F(D4InteropTest, DbfreadReadsFoxPro2xTables) {
  DATA4* d = create("old.dbf", {{"NAME", 'C', 8}, {"QTY", 'N', 5}, {"BORN", 'D'}, {"OK", 'L'}, {"NOTES", 'M'}}, 25);
  ASSERT_NE(d, nullptr);
  add(d, {{"NAME", "first"}, {"QTY", "42"}, {"BORN", "19991231"}, {"OK", "T"}, {"NOTES", "two blocks " + std::string(600, 'x')}});
  add(d, {{"NAME", "second"}, {"QTY", "-3"}});
  ASSERT_EQ(d4close(d), 0);
  expectDbfreadSees(path("old.dbf"), "[[\"first\", 42, \"19991231\", true, \"two blocks " + std::string(600, 'x') +
                                         "\"], [\"second\", -3, null, null, \"\"]]");
}

TEST_F(D4InteropTest, EngineReadsPythonDbfTables) {
  const std::string python = pythonWith("dbf");
  if (python.empty()) GTEST_SKIP() << "python3-dbf is not installed";
  const std::string table = path("py.dbf");
  const std::string command = python + " " + script("dbf_write.py") + " " + table + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The style is set before d4open; the assertion after the open checks that the data file took
  // style 30.
  c4.compatibility = 30;
  DATA4* d = d4open(&c4, table.c_str());
  ASSERT_NE(d, nullptr) << c4.errorCode;
  EXPECT_EQ(d->dataFile->compatibility, 30);
  // With a null callback d4verify only counts problems, and a table written by the other library
  // must count none.
  EXPECT_EQ(d4verify(d, nullptr, nullptr), 0);
  ASSERT_EQ(d4recCount(d), 2);
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(f4long(d4field(d, "ID")), 1);
  EXPECT_EQ(f4double(d4field(d, "PRICE")), 2.5);
  // C fields keep their trailing blanks, so "abc" reads back padded to the field's 10 characters.
  EXPECT_EQ(std::string(f4str(d4field(d, "NAME"))), "abc       ");
  FIELD4* notes = d4field(d, "NOTES");
  EXPECT_EQ(std::string(f4memoPtr(notes), f4memoLen(notes)), "memo one");
  EXPECT_EQ(f4double(d4field(d, "QTY")), 12.25);
  EXPECT_EQ(std::string(f4str(d4field(d, "BORN"))), "20050704");
  EXPECT_EQ(f4true(d4field(d, "OK")), 1);
  EXPECT_EQ(f4double(d4field(d, "CUR")), 12.5);
  EXPECT_STREQ(f4dateTime(d4field(d, "TS")), "2005070413:05:09");
  ASSERT_EQ(d4go(d, 2), 0);
  EXPECT_EQ(f4long(d4field(d, "ID")), -7);
  EXPECT_EQ(f4double(d4field(d, "PRICE")), -0.125);
  // The second memo is 100 copies of a 12-character phrase, 1200 bytes in all.
  EXPECT_EQ(std::string(f4memoPtr(notes), f4memoLen(notes)), [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "second memo ";
    return s;
  }());
  // A blank date reads as 0 through f4long.
  EXPECT_EQ(f4long(d4field(d, "BORN")), 0);
  EXPECT_EQ(f4true(d4field(d, "OK")), 0);
  EXPECT_EQ(f4double(d4field(d, "CUR")), -1.0);
  // The engine appends to the file and the result is still sound.
  ASSERT_EQ(d4appendStart(d, 1), 0);
  f4assignLong(d4field(d, "ID"), 3);
  ASSERT_EQ(d4append(d), 0);
  EXPECT_EQ(d4verify(d, nullptr, nullptr), 0);
  ASSERT_EQ(d4go(d, 3), 0);
  EXPECT_EQ(f4memoLen(notes), 1200u);
  d4close(d);
}

}  // namespace
