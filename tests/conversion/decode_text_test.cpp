// DecodeText: the apostrophe rule, every character kept (surrogate pairs beyond the Basic
// Multilingual Plane), other code pages, and the failure on an unknown one.
#include "conversion/driver/decode_text.h"

#include <gtest/gtest.h>

namespace veld::conversion {
namespace {

// One row per input: the narrow bytes, their code page, the apostrophe rule, and the exact UTF-16
// result expected.
struct Case {
  const char* name;
  std::string narrow;
  int32_t codePage;
  Apostrophes rule;
  std::u16string wide;
};

// Under kRestore, every '>' becomes an apostrophe and an existing apostrophe passes through
// unchanged; kKeep leaves '>' alone. In the invalid row, the literal is split after "\xFF" because
// a hex escape would otherwise absorb the hex digit 'b'.
TEST(DecodeText, YieldsEveryCharacter) {
  const Case cases[] = {
      {"empty", "", 65001, Apostrophes::kRestore, u""},
      {"ascii", "IMG_0001.JPG", 65001, Apostrophes::kRestore, u"IMG_0001.JPG"},
      {"apostrophe restored", "Bob>s >x>", 65001, Apostrophes::kRestore, u"Bob's 'x'"},
      {"apostrophe passes", "It's", 65001, Apostrophes::kRestore, u"It's"},
      {"camera text keeps >", "A>B", 65001, Apostrophes::kKeep, u"A>B"},
      {"accents", "\xC3\x89t\xC3\xA9 >", 65001, Apostrophes::kRestore, u"\u00C9t\u00E9 '"},
      {"cjk", "\xE6\x9D\xB1\xE4\xBA\xAC", 65001, Apostrophes::kRestore, u"\u6771\u4EAC"},
      {"beyond the plane", "party \xF0\x9F\x8E\x89>", 65001, Apostrophes::kRestore, u"party \U0001F389'"},
      {"long text", std::string(1000, 'L') + ">", 65001, Apostrophes::kRestore, std::u16string(1000, u'L') + u"'"},
      {"invalid utf-8 replaced", "a\xFF" "b", 65001, Apostrophes::kRestore, u"a\uFFFDb"},
      {"code page 1252", "caf\xE9>s \x80", 1252, Apostrophes::kRestore, u"caf\u00E9's \u20AC"},
      {"code page 932", "\x93\x8C\x8B\x9E>", 932, Apostrophes::kRestore, u"\u6771\u4EAC'"},
  };
  // Each row's name is streamed into a failure, so the failing case is identified.
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.narrow, c.codePage, c.rule), c.wide) << c.name;
}

// An unknown code page must throw TextConversionError instead of returning replacement characters.
TEST(DecodeText, UnknownCodePageIsAnError) {
  EXPECT_THROW(DecodeText("abc\xE9", 4242, Apostrophes::kRestore), TextConversionError);
}

}  // namespace
}  // namespace veld::conversion
