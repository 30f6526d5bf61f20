// BSTR allocation and lengths (embedded NULs, null strings) and VARIANT ownership on clear and copy.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace {

// The byte length sits in the 32-bit word just before the characters, so five UTF-16 units give 10
// there and from SysStringByteLen, while SysStringLen counts units; the embedded NUL shortens
// neither, and one extra NUL follows the last unit.
TEST(Bstr, LengthsAndEmbeddedNuls) {
  const char16_t text[] = u"ab\0cd";
  BSTR b = SysAllocStringLen(text, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(SysStringByteLen(b), 10u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(b)[-1], 10u);  // the prefix a foreign host reads
  EXPECT_EQ(b[5], u'\0');
  EXPECT_EQ(veld::com::bstrView(b), std::u16string_view(text, 5));
  SysFreeString(b);

  BSTR c = SysAllocString(u"hello");
  EXPECT_EQ(SysStringLen(c), 5u);
  EXPECT_TRUE(SysReAllocString(&c, u"hi"));
  EXPECT_EQ(veld::com::bstrView(c), u"hi");
  SysFreeString(c);

  // A null source with a length allocates that many zero units instead of failing.
  BSTR zeros = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(veld::com::bstrView(zeros), std::u16string_view(u"\0\0\0", 3));
  SysFreeString(zeros);

  // A byte length need not be even: 3 bytes report 3 as the byte length but 1 as the unit length,
  // the byte count halved and rounded down.
  BSTR odd = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  EXPECT_EQ(SysStringLen(odd), 1u);
  SysFreeString(odd);
}

// Null acts as the empty BSTR: both lengths read 0 and freeing it is allowed. 0x80000000 units
// would need 2^32 bytes, more than the 32-bit prefix can hold.
TEST(Bstr, NullIsEmptyAndOversizeFails) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);  // byte count would overflow
}

// allocBstrUtf8 converts UTF-8 to UTF-16, a four-byte sequence becoming a surrogate pair, and
// bstrToUtf8 reverses it; malformed input gives null, and a lone high surrogate makes the reverse
// conversion fail.
TEST(Bstr, Utf8Conversion) {
  auto b = veld::com::Bstr::attach(veld::com::allocBstrUtf8("Fot\xC3\xB6 \xF0\x9F\x93\xB7"));
  EXPECT_EQ(b.view(), u"Fot\u00F6 \U0001F4F7");
  std::string back;
  ASSERT_TRUE(veld::com::bstrToUtf8(b.get(), &back));
  EXPECT_EQ(back, "Fot\xC3\xB6 \xF0\x9F\x93\xB7");
  EXPECT_EQ(veld::com::allocBstrUtf8("\xC0\x80"), nullptr);  // overlong
  EXPECT_EQ(veld::com::allocBstrUtf8("\xE2\x82"), nullptr);  // truncated
  veld::com::Bstr lone(std::u16string_view(u"\xD800x", 2));
  EXPECT_FALSE(veld::com::bstrToUtf8(lone.get(), &back));
}

// Counts references so that copies and clears can be checked.
class Counted : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  // Starting at 1 stands for the reference the test itself holds, so a copy shows 2 and a clear
  // brings it back to 1.
  ULONG refs = 1;
};

// VariantCopy gives the destination its own BSTR, embedded NUL kept, and first clears what the
// destination held; copying a VT_UNKNOWN takes a reference and clearing releases it.
TEST(Variant, ClearAndCopyOwnership) {
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_BSTR;
  a.bstrVal = SysAllocStringLen(u"x\0y", 3);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(b.bstrVal, a.bstrVal);
  EXPECT_EQ(veld::com::bstrView(b.bstrVal), std::u16string_view(u"x\0y", 3));

  Counted unk;
  VARIANT u;
  VariantInit(&u);
  u.vt = VT_UNKNOWN;
  u.punkVal = &unk;
  ASSERT_EQ(VariantCopy(&b, &u), S_OK);  // frees b's BSTR, takes a reference
  EXPECT_EQ(unk.refs, 2u);
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(unk.refs, 1u);
  EXPECT_EQ(b.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(&a), S_OK);

  // A by-reference value is copied as the pointer, and clearing it leaves the pointed-to double
  // alone.
  double d = 2.5;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_R8;
  ref.pdblVal = &d;
  ASSERT_EQ(VariantCopy(&b, &ref), S_OK);
  EXPECT_EQ(b.pdblVal, &d);
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(d, 2.5);
}

// A type outside the supported subset is refused by both clear and copy with DISP_E_BADVARTYPE,
// and a null variant with E_INVALIDARG.
TEST(Variant, RefusesTypesOutsideTheSubset) {
  VARIANT v, w;
  VariantInit(&v);
  VariantInit(&w);
  v.vt = 0x2000 | VT_I4;  // an array
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(&w, &v), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
  EXPECT_EQ(VariantCopy(nullptr, &w), E_INVALIDARG);
}

}  // namespace
