// The name hash, the letter-case rules, the wide path split, the "%11d" keys and the stored forms of
// field and tag names: pure functions, checked against hand-computed values.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "catalog_fixture.h"
#include "imagedb/definition_lists.h"
#include "imagedb/field_io.h"
#include "imagedb/hash.h"
#include "imagedb/path_split.h"

namespace veld::imagedb_test {
namespace {

using VELD_DB::NameHash;

// Tests the catalog's name helpers as pure functions against values worked out by hand: NameHash
// with and without lower-casing, EqualIgnoringCase, the wide path splitters, the 11-character
// IntKey and PairKey, and StoredName. The locale test switches the C locale across several names
// and restores the saved one afterwards. It shows that case folding touches only ASCII letters,
// whatever the locale.
TEST(NameHash, KnownValues) {
  struct Case {
    const char* text;
    bool lower;
    uint32_t hash;
  } cases[] = {
      {"abc", false, 26499},
      {"abc", true, 26499},
      {"ABC", true, 26499},
      {"ABC", false, 17763},
      {"", true, 0},
      {"", false, 0},
  };
  // Shifting by 4 and adding each unit, "abc" gives (97*16 + 98)*16 + 99 = 26499, and unfolded
  // "ABC" gives (65*16 + 66)*16 + 67 = 17763; an empty text gives 0.
  for (const Case& c : cases) EXPECT_EQ(NameHash(c.lower, W(c.text)), c.hash) << c.text << " lower=" << c.lower;
}

TEST(NameHash, WrapsAt32BitsBeforeTheRemainder) {
  // Nine units shift the first one out of 32 bits; computed by hand with 64-bit arithmetic.
  const std::u16string text = u"zzzzzzzzzz";
  uint64_t h = 0;
  // Masking after each step mirrors 32-bit wrap-around before the final remainder.
  for (char16_t c : text) h = ((h << 4) + c) & 0xFFFFFFFFu;
  EXPECT_EQ(NameHash(false, text), uint32_t(h % 2049982463u));
  // A value above the modulus before the remainder: 0xFFFFFFFF-ish inputs stay below 2^31.
  EXPECT_LT(NameHash(false, u"\xFFFF\xFFFF\xFFFF\xFFFF\xFFFF\xFFFF\xFFFF\xFFFF"), 2049982463u);
}

TEST(NameHash, FoldsOnlyAsciiLettersWhateverTheLocale) {
  // setlocale's returned text may be overwritten by later calls, so it is copied before the loop.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "C.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8"}) {
    // If a locale is not installed, setlocale leaves the current one in place and the checks run
    // again under it.
    std::setlocale(LC_ALL, locale);
    EXPECT_NE(NameHash(true, W("Ä")), NameHash(true, W("ä"))) << locale;
    // A single unit that is not folded hashes to its own value, 0xC4.
    EXPECT_EQ(NameHash(true, W("Ä")), uint32_t(0xC4)) << locale;
    EXPECT_EQ(NameHash(true, u"I"), uint32_t(u'i')) << locale;  // no dotless i in any locale
    EXPECT_FALSE(VELD_DB::EqualIgnoringCase(W("Äpfel"), W("äpfel"))) << locale;
    EXPECT_TRUE(VELD_DB::EqualIgnoringCase(W("C:\\PHOTOS\\"), W("c:\\photos\\"))) << locale;
  }
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(NameCompare, IgnoresCaseOfAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"a.jpg", "A.JPG", true}, {"a.jpg", "a.jpg ", false}, {"", "", true},     {"[", "{", false},
      {"@", "`", false},        {"Z", "z", true},           {"ß", "SS", false},
  };
  for (const Case& c : cases) EXPECT_EQ(VELD_DB::EqualIgnoringCase(W(c.a), W(c.b)), c.equal) << c.a << " / " << c.b;
}

TEST(PathSplit, BackslashAndSlashPaths) {
  struct Case {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
  } cases[] = {
      {"C:\\Photos\\a.jpg", "C:", "\\Photos\\", "a", ".jpg"},
      {"C:\\Photos\\a.b.jpg", "C:", "\\Photos\\", "a.b", ".jpg"},
      {"C:/Photos/sub\\x.png", "C:", "/Photos/sub\\", "x", ".png"},
      {"\\\\server\\share\\pic", "", "\\\\server\\share\\", "pic", ""},
      {"C:a.jpg", "C:", "", "a", ".jpg"},
      {"a.jpg", "", "", "a", ".jpg"},
      {"C:\\Photos\\", "C:", "\\Photos\\", "", ""},
      {"C:\\dir.d\\noext", "C:", "\\dir.d\\", "noext", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    // The directory keeps its leading and trailing separators, the extension comes only from the
    // last dot in the name ("dir.d" stays in the directory), and a UNC path has no drive.
    const VELD_DB::WidePathParts p = VELD_DB::SplitWidePath(W(c.path));
    EXPECT_EQ(N(p.drive), c.drive) << c.path;
    EXPECT_EQ(N(p.directory), c.directory) << c.path;
    EXPECT_EQ(N(p.name), c.name) << c.path;
    EXPECT_EQ(N(p.extension), c.extension) << c.path;
  }
}

TEST(PathSplit, LongComponentsAreKeptWhole) {
  // 300 units per component, so any fixed-size buffer limit would show up as a cut.
  const std::u16string dir = u"C:\\" + std::u16string(300, u'd') + u"\\";
  const std::u16string file = std::u16string(300, u'f') + u".jpg";
  std::u16string directory, name;
  VELD_DB::SplitDirectoryAndFile(dir + file, &directory, &name);
  EXPECT_EQ(directory, dir);
  EXPECT_EQ(name, file);
}

TEST(Keys, ElevenCharacterNumbers) {
  // Right-aligned in 11 characters; the most negative 32-bit value fills all 11.
  EXPECT_EQ(VELD_DB::IntKey(5), "          5");
  EXPECT_EQ(VELD_DB::IntKey(-5), "         -5");
  EXPECT_EQ(VELD_DB::IntKey(2147483647), " 2147483647");
  EXPECT_EQ(VELD_DB::IntKey(-2147483647 - 1), "-2147483648");
  // Two IntKeys joined, 22 characters in all.
  EXPECT_EQ(VELD_DB::PairKey(1, 26499), "          1      26499");
}

TEST(DefinitionLists, NamesAreStoredUpperCaseCutAtBlankAndTen) {
  // Upper-cased, cut at the first blank and then to 10 characters.
  EXPECT_EQ(VELD_DB::StoredName("fSysMdDate"), "FSYSMDDATE");
  EXPECT_EQ(VELD_DB::StoredName("parent_KID"), "PARENT_KID");
  EXPECT_EQ(VELD_DB::StoredName("twelvechars1"), "TWELVECHAR");
  EXPECT_EQ(VELD_DB::StoredName("two words"), "TWO");
}

}  // namespace
}  // namespace veld::imagedb_test
