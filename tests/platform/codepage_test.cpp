// Code pages: names, narrow/UTF-16 round trips with surrogate pairs, replacement of what cannot
// be converted, the default ANSI code page, and the code-page-1252 upper-casing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>
#include <vector>

#include "platform/codepage.h"

namespace veld::platform::test {
namespace {

// Checks the code-page layer. codePageName maps numbers to names and gives an empty name for
// unknown ones. narrowToWide and wideToNarrow convert in both directions and return false for code
// pages they do not know. defaultAnsiCodePage reads VELD_ANSI_CODEPAGE, and charUpperAnsi
// upper-cases bytes in place. Invalid input is expected to become replacement characters rather
// than a failure. One test changes the process environment and leaves the variable unset before
// returning.
TEST(CodePageTest, Names) {
  struct Case {
    int cp;
    const char* name;
  };
  const Case cases[] = {{65001, "UTF-8"},     {1200, "UTF-16LE"}, {1252, "CP1252"}, {1250, "CP1250"},
                        {932, "CP932"},       {936, "CP936"},     {949, "CP949"},   {950, "CP950"},
                        {437, "CP437"},       {850, "CP850"},     {28591, "ISO-8859-1"},
                        {-1, ""},             {99999, ""}};
  // Unknown numbers such as -1 and 99999 are expected to give an empty name rather than an error.
  for (const Case& c : cases) EXPECT_EQ(codePageName(c.cp), c.name) << c.cp;
}

TEST(CodePageTest, RoundTrips) {
  struct Case {
    int cp;
    std::string narrow;
    std::u16string wide;
  };
  // The UTF-16LE case builds its narrow side with an explicit length of 6 because its bytes
  // contain zeros, which would end a plain C string early.
  const Case cases[] = {
      {65001, "plain", u"plain"},
      {65001, "caf\xC3\xA9", u"caf\u00E9"},
      {65001, "smile \xF0\x9F\x98\x80!", u"smile \xD83D\xDE00!"},  // U+1F600 as a surrogate pair
      {65001, "", u""},
      {1252, "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
      {28591, "\xFF", u"\u00FF"},
      {932, "\x93\xFA\x96\x7B", u"\u65E5\u672C"},
      {1200, std::string("a\0\x3D\xD8\x00\xDE", 6), u"a\xD83D\xDE00"},
  };
  // Each case is checked both ways, so a converter that loses or adds bytes on the way back fails
  // even when the wide form matches.
  for (const Case& c : cases) {
    std::u16string wide;
    std::string narrow;
    ASSERT_TRUE(narrowToWide(c.cp, c.narrow, &wide)) << c.cp;
    EXPECT_EQ(wide, c.wide) << c.cp << " " << c.narrow;
    ASSERT_TRUE(wideToNarrow(c.cp, c.wide, &narrow)) << c.cp;
    EXPECT_EQ(narrow, c.narrow) << c.cp;
  }
}

TEST(CodePageTest, InvalidInputIsReplacedNotDropped) {
  std::u16string wide;
  // Each bad sequence yields exactly one U+FFFD and the valid bytes around it are kept, so the
  // length of the output shows that nothing was dropped.
  ASSERT_TRUE(narrowToWide(65001, "a\xFF" "b\xC3", &wide));  // stray byte, truncated sequence
  EXPECT_EQ(wide, u"a\uFFFDb\uFFFD");
  ASSERT_TRUE(narrowToWide(1252, "x\x81y", &wide));  // a byte code page 1252 leaves undefined
  EXPECT_EQ(wide, u"x\uFFFDy");

  std::string narrow;
  // The surrogate pair counts as one character and becomes a single '?', as the three
  // space-separated marks in the expected text show.
  ASSERT_TRUE(wideToNarrow(1252, u"\u65E5 \xD83D\xDE00 \u00E9", &narrow));  // not in 1252
  EXPECT_EQ(narrow, "? ? \xE9");
  // Unpaired high and low surrogates each become the three-byte UTF-8 form of U+FFFD.
  ASSERT_TRUE(wideToNarrow(65001, std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00), &narrow));
  EXPECT_EQ(narrow, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");  // unpaired surrogates
}

TEST(CodePageTest, UnknownCodePageFails) {
  std::u16string wide = u"left alone";
  std::string narrow = "left alone";
  EXPECT_FALSE(narrowToWide(99999, "x", &wide));
  EXPECT_FALSE(wideToNarrow(12345, u"x", &narrow));
  EXPECT_FALSE(narrowToWide(1099, "x", &wide));  // a plausible number iconv does not know
}

TEST(CodePageTest, DefaultAnsiCodePageFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    int want;
  };
  // Values that are not a plain number, are negative, or name a code page that does not exist all
  // fall back to 65001, the same as an unset variable.
  const Case cases[] = {{nullptr, 65001}, {"1252", 1252}, {"932", 932}, {"junk", 65001}, {"12x", 65001},
                        {"-5", 65001},    {"99999", 65001}};
  for (const Case& c : cases) {
    if (c.value) {
      setenv("VELD_ANSI_CODEPAGE", c.value, 1);
    } else {
      unsetenv("VELD_ANSI_CODEPAGE");
    }
    EXPECT_EQ(defaultAnsiCodePage(), c.want) << (c.value ? c.value : "(unset)");
  }
  // The loop leaves 99999 set, so 1252 is set again before code page 0 is tested, and the variable
  // is unset at the end so later tests see the default.
  setenv("VELD_ANSI_CODEPAGE", "1252", 1);
  std::u16string wide;
  ASSERT_TRUE(narrowToWide(0, "\xE9", &wide));  // 0 stands for the ANSI code page
  EXPECT_EQ(wide, u"\u00E9");
  unsetenv("VELD_ANSI_CODEPAGE");
}

TEST(CodePageTest, ConvertersAreSafeAcrossThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&wrong, t] {
      // Odd threads use 1252 and even threads UTF-8, each with text that converts to the same wide
      // string, so both converters run at once; any failed call or mismatch is counted.
      const int cp = t % 2 ? 1252 : 65001;
      const std::string text = t % 2 ? "\xE9t\xE9 \x80" : "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
      for (int i = 0; i < 500; i++) {
        std::u16string wide;
        std::string back;
        if (!narrowToWide(cp, text, &wide) || wide != u"\u00E9t\u00E9 \u20AC" || !wideToNarrow(cp, wide, &back) ||
            back != text) {
          wrong++;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(CodePageTest, UpperCaseOfCodePage1252) {
  std::string text = "abc xyz \xE0\xE9\xFE \xF7 \xFF \x9A\x9C\x9E \xDF\xB5 09!";
  // Only the given byte count is changed, and the change happens in place; the second call, with a
  // count of 2, leaves the rest of its buffer as it was.
  charUpperAnsi(text.data(), text.size());
  EXPECT_EQ(text, "ABC XYZ \xC0\xC9\xDE \xF7 \x9F \x8A\x8C\x8E \xDF\xB5 09!");
  char part[] = "abcd";
  charUpperAnsi(part, 2);
  EXPECT_STREQ(part, "ABcd");
}

}  // namespace
}  // namespace veld::platform::test
