// GUID text form: round trips, case handling, and the texts that must be refused.
#include <gtest/gtest.h>

#include "platform/com/com_types.h"

namespace {

// parseGuid accepts lower-case hex, formatGuid writes upper case inside braces, and Data4 holds
// the last two groups as eight bytes in text order.
TEST(Guid, ParseFormatRoundTrip) {
  GUID g;
  ASSERT_TRUE(parseGuid("{84523918-f531-450b-baef-1fc7c55a3c82}", &g));
  EXPECT_EQ(g.Data1, 0x84523918u);
  EXPECT_EQ(g.Data2, 0xF531);
  EXPECT_EQ(g.Data3, 0x450B);
  EXPECT_EQ(g.Data4[0], 0xBA);
  EXPECT_EQ(g.Data4[7], 0x82);
  EXPECT_EQ(formatGuid(g), "{84523918-F531-450B-BAEF-1FC7C55A3C82}");
  EXPECT_EQ(formatGuid(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");

  // The UTF-16 overload parses the same text to an equal GUID.
  GUID wide;
  ASSERT_TRUE(parseGuid(std::u16string_view(u"{84523918-F531-450B-BAEF-1FC7C55A3C82}"), &wide));
  EXPECT_EQ(wide, g);
  EXPECT_FALSE(wide == IID_IUnknown);
}

TEST(Guid, RefusesMalformedText) {
  const char* bad[] = {
      "",
      "84523918-F531-450B-BAEF-1FC7C55A3C82",     // no braces
      "{84523918-F531-450B-BAEF-1FC7C55A3C8}",    // short
      "{84523918-F531-450B-BAEF-1FC7C55A3C822}",  // long
      "{84523918+F531-450B-BAEF-1FC7C55A3C82}",   // wrong separator
      "{8452391G-F531-450B-BAEF-1FC7C55A3C82}",   // not hex
      "{84523918-F531-450B-BAEF-1FC7C55A3C82)",   // wrong closing
      "{ 4523918-F531-450B-BAEF-1FC7C55A3C82}",   // space
  };
  // The output is seeded with IID_IUnknown so each refusal can be shown to leave it untouched; a
  // null output is refused even for valid text.
  for (const char* text : bad) {
    GUID g = IID_IUnknown;
    EXPECT_FALSE(parseGuid(text, &g)) << text;
    EXPECT_EQ(g, IID_IUnknown) << "left unchanged: " << text;
  }
  EXPECT_FALSE(parseGuid("{84523918-F531-450B-BAEF-1FC7C55A3C82}", static_cast<GUID*>(nullptr)));
}

// CLSIDFromString takes only the braced form, so a ProgID-like name gives CO_E_CLASSSTRING.
// StringFromGUID2 needs 39 units, 38 characters plus the terminator, returns 0 for a smaller
// buffer and otherwise the count written including the terminator.
TEST(Guid, ClassicEntryPoints) {
  CLSID c;
  EXPECT_EQ(CLSIDFromString(u"{00000001-0000-0000-C000-000000000046}", &c), S_OK);
  EXPECT_EQ(c, IID_IClassFactory);
  EXPECT_EQ(CLSIDFromString(u"VELD.Thing", &c), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(nullptr, &c), E_INVALIDARG);

  OLECHAR buf[39];
  EXPECT_EQ(StringFromGUID2(IID_ITypeInfo, buf, 38), 0);
  ASSERT_EQ(StringFromGUID2(IID_ITypeInfo, buf, 39), 39);
  EXPECT_EQ(std::u16string_view(buf), u"{00020401-0000-0000-C000-000000000046}");
}

// HRESULTs are compared as unsigned bit patterns; SUCCEEDED holds for any non-negative value,
// S_FALSE and 20 included, and FAILED for any negative one.
TEST(Guid, HresultValuesAndTests) {
  EXPECT_EQ(static_cast<uint32_t>(E_NOINTERFACE), 0x80004002u);
  EXPECT_EQ(static_cast<uint32_t>(REGDB_E_CLASSNOTREG), 0x80040154u);
  EXPECT_EQ(static_cast<uint32_t>(DISP_E_UNKNOWNNAME), 0x80020006u);
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(SUCCEEDED(20));
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(FAILED(-1));
}

}  // namespace
