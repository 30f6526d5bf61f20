// Type information from a static description: names to dispatch identifiers, late-bound calls
// through the vtable with every supported parameter type and the failures, and the descriptions
// (TYPEATTR, FUNCDESC, documentation) a host reads to walk an interface.
#include "platform/com/typeinfo.h"

#include <gtest/gtest.h>

#include "platform/com/typelib.h"
#include "sinks.h"

namespace veld::com {
namespace {

using test::IID_ITestObject;
using test::IID_ITestSink;
using test::kTestLibrary;
using test::kTestObjectDesc;
using test::RecordingSink;
using test::TestObject;

// These identifiers match the members' description entries.
constexpr DISPID kPing = 0x60020000, kGreet = 0x60020001, kSetSink = 0x60020002, kReport = 0x60020003;

// A TestObject whose IDispatch is served by type information made from the description.
struct Fixture {
  // The object AddRefs the information, and so does the ComPtr. The object starts with one
  // reference, which the destructor's Release drops to free it.
  Fixture() {
    EXPECT_EQ(createTypeInfo(kTestObjectDesc, info.out()), S_OK);
    object = new TestObject(info.get());
  }
  ~Fixture() { object->Release(); }
  // Invokes with the arguments given first to last (reversed into rgvarg as callers do).
  HRESULT call(DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr, EXCEPINFO* ei = nullptr,
               UINT* argErr = nullptr, WORD flags = DISPATCH_METHOD) {
    // rgvarg holds the last argument first. For example, {refArg, out} becomes rgvarg[0]=out and
    // rgvarg[1]=refArg.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return object->Invoke(id, GUID_NULL, 0, flags, &dp, result, ei, argErr);
  }
  ComPtr<ITypeInfo> info;
  TestObject* object;
};

// Only the type is set, and the caller fills in the payload field.
VARIANT var(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

// The first name is the member and the rest are its parameters, which map to their positions: for
// Greet, name is 0 and known is 1. Names match without case, but "Pin" is no prefix match.
TEST(TypeInfo, NamesToDispatchIdentifiers) {
  Fixture f;
  struct Case {
    std::vector<const char16_t*> names;
    HRESULT hr;
    std::vector<DISPID> ids;
  } cases[] = {
      {{u"Ping"}, S_OK, {kPing}},
      {{u"gREET"}, S_OK, {kGreet}},
      {{u"SETSINK"}, S_OK, {kSetSink}},
      {{u"report", u"VALUE"}, S_OK, {kReport, 0}},
      {{u"Greet", u"known", u"name"}, S_OK, {kGreet, 1, 0}},
      {{u"Greet", u"bogus"}, DISP_E_UNKNOWNNAME, {kGreet, DISPID_UNKNOWN}},
      {{u"Convert"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {{u"Pin"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
  };
  for (const Case& c : cases) {
    std::vector<LPOLESTR> names;
    for (const char16_t* n : c.names) names.push_back(const_cast<LPOLESTR>(n));
    // Prefilled with 12345, so the expected values prove that every slot was written, including
    // DISPID_UNKNOWN for misses.
    std::vector<DISPID> ids(names.size(), 12345);
    EXPECT_EQ(
        f.object->GetIDsOfNames(GUID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids.data()),
        c.hr);
    EXPECT_EQ(ids, c.ids);
  }
  EXPECT_EQ(f.info->GetIDsOfNames(nullptr, 1, nullptr), E_INVALIDARG);
}

TEST(TypeInfo, InvokeCallsThroughTheVtable) {
  Fixture f;
  // Starts as VT_I4, to show that Invoke resets it to VT_EMPTY for a member with no result.
  VARIANT result = var(VT_I4);
  ASSERT_EQ(f.call(kPing, {}, &result), S_OK);
  EXPECT_EQ(f.object->pings, 1);
  EXPECT_EQ(result.vt, VT_EMPTY);

  // [retval] left out: the byte comes back in the result.
  Bstr name(u"VELD");
  VARIANT arg = var(VT_BSTR);
  arg.bstrVal = name.get();
  // The retval was left out, so known comes back as a VT_I1. It is 1 because "VELD" folds to
  // "veld".
  ASSERT_EQ(f.call(kGreet, {arg}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I1);
  EXPECT_EQ(result.cVal, 1);
  EXPECT_EQ(f.object->lastName, u"VELD");

  // Given by reference: written there, nothing in the result.
  Bstr other(u"someone");
  BSTR byRef = other.get();
  VARIANT refArg = var(VT_BYREF | VT_BSTR);
  refArg.pbstrVal = &byRef;
  // Preset to 7, so the 0 below proves that Greet wrote through the reference.
  unsigned char known = 7;
  VARIANT out = var(VT_BYREF | VT_UI1);
  out.pbVal = &known;
  ASSERT_EQ(f.call(kGreet, {refArg, out}, &result), S_OK);
  EXPECT_EQ(known, 0);
  EXPECT_EQ(result.vt, VT_EMPTY);

  // An interface argument is queried for the declared interface, and the reference is given back.
  RecordingSink sink;
  VARIANT s = var(VT_UNKNOWN);
  s.punkVal = &sink;
  ASSERT_EQ(f.call(kSetSink, {s}), S_OK);
  EXPECT_EQ(f.object->sink, &sink);
  // Back to 1: Invoke's query added a reference and released it after the call.
  EXPECT_EQ(sink.refs, 1u);
  VARIANT v = var(VT_R8);
  v.dblVal = 0.25;
  ASSERT_EQ(f.call(kReport, {v}), S_OK);
  double progress = 100.0;
  VARIANT p = var(VT_BYREF | VT_R8);
  p.pdblVal = &progress;
  ASSERT_EQ(f.call(kReport, {p}), S_OK);
  VARIANT i = var(VT_I4);
  i.lVal = 3;
  // A VT_I4 3 is converted to 3.0. The total is 0.25 + 100 + 3 = 103.25.
  ASSERT_EQ(f.call(kReport, {i}), S_OK);
  EXPECT_EQ(sink.values, (std::vector<double>{0.25, 100.0, 3.0}));
  EXPECT_EQ(sink.addresses[1], &progress);  // by reference: the caller's own double
  EXPECT_DOUBLE_EQ(f.object->total, 103.25);

  ASSERT_EQ(f.call(kSetSink, {var(VT_EMPTY)}), S_OK);  // null turns it off
  EXPECT_EQ(f.object->sink, nullptr);
}

TEST(TypeInfo, InvokeFailures) {
  Fixture f;
  Bstr empty(u"");
  Bstr name(u"x");
  VARIANT emptyName = var(VT_BSTR);
  emptyName.bstrVal = empty.get();
  VARIANT goodName = var(VT_BSTR);
  goodName.bstrVal = name.get();
  VARIANT number = var(VT_I4);
  test::PlainUnknown plain;
  VARIANT notASink = var(VT_UNKNOWN);
  notASink.punkVal = &plain;
  VARIANT text = var(VT_BSTR);
  text.bstrVal = name.get();
  struct Case {
    const char* what;
    DISPID id;
    std::vector<VARIANT> args;
    HRESULT hr;
    UINT argErr;
  } cases[] = {
      {"unknown member", 42, {}, DISP_E_MEMBERNOTFOUND, 99},
      {"too few", kGreet, {}, DISP_E_BADPARAMCOUNT, 99},
      {"too many", kPing, {goodName}, DISP_E_BADPARAMCOUNT, 99},
      {"wrong type", kGreet, {number}, DISP_E_TYPEMISMATCH, 0},
      {"out not by reference", kGreet, {goodName, number}, DISP_E_TYPEMISMATCH, 0},
      {"not the interface", kSetSink, {notASink}, DISP_E_TYPEMISMATCH, 0},
      {"text for a double", kReport, {text}, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    UINT argErr = 99;
    EXPECT_EQ(f.call(c.id, c.args, nullptr, nullptr, &argErr), c.hr) << c.what;
    EXPECT_EQ(argErr, c.argErr) << c.what;
  }
  EXPECT_EQ(f.object->pings, 0);

  // The member's own failure comes back as an exception carrying its code.
  EXCEPINFO ei;
  VARIANT result = var(VT_EMPTY);
  // Greet's own E_INVALIDARG becomes DISP_E_EXCEPTION, with scode holding the code. The caller
  // must free bstrSource.
  ASSERT_EQ(f.call(kGreet, {emptyName}, &result, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.scode, E_INVALIDARG);
  EXPECT_EQ(bstrView(ei.bstrSource), u"ITestObject");
  SysFreeString(ei.bstrSource);

  // A method asked for as a property getter is not found.
  EXPECT_EQ(f.call(kPing, {}, nullptr, nullptr, nullptr, DISPATCH_PROPERTYGET), DISP_E_MEMBERNOTFOUND);
  DISPID named = 0;
  // One named argument, which the dispatch layer refuses.
  DISPPARAMS withNames{&goodName, &named, 1, 1};
  EXPECT_EQ(f.object->Invoke(kReport, GUID_NULL, 0, DISPATCH_METHOD, &withNames, nullptr, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  EXPECT_EQ(f.object->Invoke(kPing, GUID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(f.info->Invoke(nullptr, kPing, DISPATCH_METHOD, &withNames, nullptr, nullptr, nullptr),
            E_INVALIDARG);
}

TEST(TypeInfo, DescriptionsForHostsThatWalkTheVtable) {
  ComPtr<ITypeLib> lib;
  ASSERT_EQ(createTypeLib(kTestLibrary, lib.out()), S_OK);
  // Three entries: two interfaces and the coclass.
  EXPECT_EQ(lib->GetTypeInfoCount(), 3u);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(getTypeInfoOfGuid(lib.get(), IID_ITestObject, info.out()), S_OK);

  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_ITestObject);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attr->cFuncs, 4);
  // 11 slots: 3 from IUnknown, 4 from IDispatch and the 4 members.
  EXPECT_EQ(attr->cbSizeVft, 11 * sizeof(void*));
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
  EXPECT_EQ(attr->lcid, 0x409u);
  info->ReleaseTypeAttr(attr);

  FUNCDESC* fd = nullptr;
  // Function descriptions are indexed in description order, so index 1 is Greet in slot 8.
  ASSERT_EQ(info->GetFuncDesc(1, &fd), S_OK);  // Greet
  EXPECT_EQ(fd->memid, kGreet);
  EXPECT_EQ(fd->oVft, 8 * sizeof(void*));
  // cParams counts the retval parameter too.
  EXPECT_EQ(fd->cParams, 2);
  EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_HRESULT);
  EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.vt, VT_BSTR);
  EXPECT_EQ(fd->lprgelemdescParam[1].tdesc.vt, VT_PTR);
  EXPECT_EQ(fd->lprgelemdescParam[1].tdesc.lptdesc->vt, VT_I1);
  EXPECT_EQ(fd->lprgelemdescParam[1].paramdesc.wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
  info->ReleaseFuncDesc(fd);
  ASSERT_EQ(info->GetFuncDesc(2, &fd), S_OK);  // SetSink(ITestSink*): a reference into the library
  ASSERT_EQ(fd->lprgelemdescParam[0].tdesc.lptdesc->vt, VT_USERDEFINED);
  ComPtr<ITypeInfo> sinkInfo;
  // SetSink's parameter points to a user-defined type, whose hreftype resolves to ITestSink's type
  // information.
  ASSERT_EQ(info->GetRefTypeInfo(fd->lprgelemdescParam[0].tdesc.lptdesc->hreftype, sinkInfo.out()), S_OK);
  info->ReleaseFuncDesc(fd);
  // There are only indexes 0 to 3.
  EXPECT_EQ(info->GetFuncDesc(4, &fd), TYPE_E_ELEMENTNOTFOUND);

  Bstr name, help;
  ASSERT_EQ(sinkInfo->GetDocumentation(MEMBERID_NIL, name.out(), help.out(), nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), u"ITestSink");
  EXPECT_EQ(help.view(), u"ITestSink Interface");
  ASSERT_EQ(info->GetDocumentation(kReport, name.out(), help.out(), nullptr, nullptr), S_OK);
  EXPECT_EQ(help.view(), u"method Report");
  // 7 is Ping's vtable slot, not a member identifier.
  EXPECT_EQ(info->GetDocumentation(7, name.out(), nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

  BSTR names[3] = {};
  UINT count = 0;
  // The member name comes first, then its parameters in order.
  ASSERT_EQ(info->GetNames(kGreet, names, 3, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(bstrView(names[0]), u"Greet");
  EXPECT_EQ(bstrView(names[2]), u"known");
  for (BSTR b : names) SysFreeString(b);

  // The coclass names its default interface; the library answers for its names.
  ComPtr<ITypeInfo> coclass;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(test::CLSID_TestObject, coclass.out()), S_OK);
  HREFTYPE ref = 99;
  ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &ref), S_OK);
  EXPECT_EQ(ref, 0u);
  UINT index = 99;
  ComPtr<ITypeLib> owner;
  ASSERT_EQ(coclass->GetContainingTypeLib(owner.out(), &index), S_OK);
  // The coclass comes after the two interfaces, at index 2.
  EXPECT_EQ(index, 2u);
  BOOL found = 0;
  // The library matches member names without regard to case.
  ASSERT_EQ(lib->IsName(const_cast<LPOLESTR>(u"greet"), 0, &found), S_OK);
  EXPECT_TRUE(found);
  ASSERT_EQ(lib->GetDocumentation(-1, name.out(), help.out(), nullptr, nullptr), S_OK);
  EXPECT_EQ(help.view(), u"Veld test 1.0 Type Library");
  // IDispatch is not described in this library.
  EXPECT_EQ(lib->GetTypeInfoOfGuid(IID_IDispatch, info.out()), TYPE_E_ELEMENTNOTFOUND);
}

}  // namespace
}  // namespace veld::com
