// The error path: texts of codes and locations, the location tables, the standard-error display
// byte for byte, errOff, error4set/error4code, and severe errors ending the process.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/code4/code4.h"
#include "engine/code4/error4.h"
#include "engine/code4/error4loc.h"

namespace {

// error4text needs no context: error codes and location codes share the one call, so L4_D4CREATE
// answers with a function name, while a code with no message, zero, a positive code without an
// entry or an unknown group all fall back to the unknown-code text.
TEST(Error4Text, AnswersCodesAndLocations) {
  struct Case {
    long code;
    const char* text;
  };
  const Case cases[] = {
      {-10, "Closing File"},
      {-250, "Attempt to perform a d4seekDouble() on non-numeric tag"},
      {-65, "Invalid or Unknown Error Code"},
      {5000, "Invalid or Unknown Error Code"},
      {0, "Invalid or Unknown Error Code"},
      {E4_SEEK, "Seeking to File Position"},
      {-1470, "Server is not accepting any new connections at this time - contact System Administrator for details"},
      {-2110, "Server Configuration Failure"},
      {L4_D4CREATE, "d4create"},
      {L4_DESC_STRUCT_SIZE, "structure size mismatch"},
      {L4_CODE4_INIT, "Code4::init"},
      {L4_CODE4SAFETY, "code4safety()"},
      {95000 + ERROR4_LOC9_COUNT, "Invalid or Unknown Error Code"},  // past the table's end
      {90000 + ERROR4_LOC9_COUNT, "Invalid or Unknown Error Code"},
      {70000, "Invalid or Unknown Error Code"},  // no such group
  };
  for (const Case& c : cases) EXPECT_STREQ(error4text(nullptr, c.code), c.text) << c.code;
  EXPECT_EQ(error4tableSize(), 105);  // the 104 messages and the seek failure
}

// Each named location must map to its exact display number; an unknown location, the code just
// past the group-9 table and a negative value all map to 0.
TEST(Error4Location, DisplayNumbersAreExactUniqueAndInRange) {
  struct Case {
    long location;
    long display;
  };
  const Case named[] = {
      {L4_D4CREATE, 91401},        {L4_D4OPEN, 94301},           {L4_CODE4INIT, 91001},
      {L4_D4PACK, 94601},          {L4_D4PACKDATA, 94602},       {L4_MEMO4FILECREATE, 95207},
      {L4_D4WRITEDATA, 92602},     {L4_DESC_ILLEGAL_FIELD_DATA, 81404}, {L4_DESC_AUTOINCREMENT_TYPE, 81411},
      {L4_DESC_STRUCT_SIZE, 81507}, {L4_DESC_DATABASE_CORRUPT, 83805}, {L4_DESC_DATA_FILE_SHORT, 84306},
      {L4_DESC_INVALID_FIELD_TYPE, 80501}, {L4_DESC_TEMP_WORK_FILE, 80605}, {L4_DESC_CREATE_OPEN_ELSEWHERE, 81304},
      {L4_DESC_TAG_NOT_FOUND, 81406}, {L4_DESC_FIELD_FUNCTION_TYPE, 81409},
      {9999, 0}, {90000 + ERROR4_LOC9_COUNT, 0}, {-5, 0},
  };
  for (const Case& c : named) EXPECT_EQ(error4displayNumber(c.location), c.display) << c.location;

  struct Group {
    int group;
    long low, high;
  };
  // Each group's display numbers must lie in an inclusive range; group 9, for example, allows
  // 90122 to 99999.
  const Group groups[] = {{9, 90122, 99999}, {8, 80401, 89004}, {6, 60101, 61302}, {4, 40101, 40201}};
  for (const Group& g : groups) {
    int count = 0;
    const ERROR4LOCATION* table = error4locationTable(g.group, &count);
    ASSERT_NE(table, nullptr);
    // Slot 0 of every table is an empty entry with display 0 and no text, so real entries start at
    // index 1 and the loop skips it.
    EXPECT_EQ(table[0].display, 0);
    EXPECT_EQ(table[0].text, nullptr);
    std::set<long> displays;
    std::set<std::string> texts;
    for (int i = 1; i < count; ++i) {
      EXPECT_GE(table[i].display, g.low) << table[i].text;
      EXPECT_LE(table[i].display, g.high) << table[i].text;
      // insert returns false in second when the value is already in the set, which is how a
      // repeated display number or text is caught.
      EXPECT_TRUE(displays.insert(table[i].display).second) << "display number used twice: " << table[i].display;
      EXPECT_TRUE(texts.insert(table[i].text).second) << "text used twice: " << table[i].text;
      // Entry k+1 answers code G*10000+k.
      EXPECT_EQ(error4location(g.group * 10000L + i - 1), &table[i]);
    }
  }
}

// The display is compared whole: two leading newlines, the padded code with its display number,
// message and location lines ended by \r\n, then \r\r\n and one line per description. Descriptions
// are read only up to the first null one, so "ignored" after a null first one never shows.
TEST(Error4Display, FormatIsExact) {
  EXPECT_EQ(error4displayText(E4_CREATE, L4_D4CREATE, "a.dbf", "two", nullptr),
            "\n\nError Number  -20, 91401 \r\nCreating File\r\nd4create\r\n\r\r\na.dbf\r\r\ntwo\r\r\n");
  // No descriptions; a location without an entry shows display number 0 and no text.
  EXPECT_EQ(error4displayText(E4_MEMORY, 12, nullptr, "ignored", nullptr),
            "\n\nError Number  -920, 0 \r\nOut of Memory\r\n\r\r\n");
}

// For both errOff values error4describe must store the code in errorCode and the location in
// errorCode2; only with errOff at 0 does standard error match the display text. error4set returns
// the previous code while storing the new one, so the next error4code reads 0.
TEST(Error4Raise, StoresCodesAndShowsUnlessErrOff) {
  for (int errOff : {0, 1}) {
    CODE4 c4{};
    ASSERT_EQ(code4init(&c4), 0);
    c4.errOff = errOff;
    testing::internal::CaptureStderr();
    EXPECT_EQ(error4describe(&c4, E4_OPEN, L4_D4OPEN, "x.dbf", nullptr, nullptr), E4_OPEN);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c4.errorCode, E4_OPEN);
    EXPECT_EQ(c4.errorCode2, L4_D4OPEN);
    EXPECT_EQ(error4code(&c4), E4_OPEN);
    EXPECT_EQ(shown, errOff ? std::string() : error4displayText(E4_OPEN, L4_D4OPEN, "x.dbf", nullptr, nullptr));
    EXPECT_EQ(error4set(&c4, 0), E4_OPEN);
    EXPECT_EQ(error4code(&c4), 0);
    code4initUndo(&c4);
  }
}

// With a null context error4 still returns the code and writes the same display error4displayText
// builds with no descriptions.
TEST(Error4Raise, NullContextStillDisplays) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(error4(nullptr, E4_PARM, L4_FILE4OPEN), E4_PARM);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), error4displayText(E4_PARM, L4_FILE4OPEN, nullptr, nullptr, nullptr));
}

// The threadsafe style runs each death check in a freshly started copy of the test binary instead
// of a fork, which suits a process whose contexts may have started background threads.
TEST(Error4RaiseDeathTest, SevereErrorsEndTheProcessWithTheirCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // These four codes end the process even with errOff set, and the exit status is the low byte of
  // the negative code, so E4_MEMORY, -920, exits with -920 & 0xFF, which is 104.
  for (int code : {E4_INFO, E4_MEMORY, E4_RESULT, E4_STRUCT}) {
    EXPECT_EXIT(
        {
          CODE4 c4{};
          code4init(&c4);
          c4.errOff = 1;
          error4(&c4, code, L4_D4APPEND);
        },
        testing::ExitedWithCode(code & 0xFF), "")
        << code;
  }
  // With no context the expected exit status is 0xFF rather than the code's low byte, and the Out
  // of Memory text must reach standard error.
  EXPECT_EXIT(error4(nullptr, E4_MEMORY, L4_D4APPEND), testing::ExitedWithCode(0xFF), "Out of Memory");
}

}  // namespace
