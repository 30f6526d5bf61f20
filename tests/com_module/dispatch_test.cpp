// The ConvertJ2CB object through IDispatch, as a late-bound host uses it: type information from
// the registered type library, names to dispatch identifiers, help strings, and ConversionNeeded,
// SetCallBack and Convert invoked by name, a failing conversion included.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "server.h"

namespace veld::conversion::com::test {
namespace {

using veld::com::Bstr;

// One automation member: its name, the dispatch identifier the type information assigns, and its
// help string.
struct Member {
  const char16_t* name;
  DISPID dispid;
  const char16_t* help;
};
const Member kMembers[] = {
    {u"Convert", 1610743808, u"method Convert"},
    {u"ConversionNeeded", 1610743809, u"method ConversionNeeded"},
    {u"SetCallBack", 1610743810, u"method SetCallBack"},
};

// Resolves one name with GUID_NULL and locale 0x409; a failed lookup is recorded as a test failure
// rather than returned.
DISPID IdOf(IDispatch* dispatch, const char16_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  EXPECT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0x409, &id), S_OK);
  return id;
}

// Invokes a method by name with its arguments given first to last.
HRESULT CallByName(IDispatch* dispatch, const char16_t* name, std::vector<VARIANT> args, VARIANT* result,
                   EXCEPINFO* error = nullptr) {
  // IDispatch::Invoke takes arguments last to first, so the list is reversed: {a, b} is passed as
  // {b, a}.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  // Only positional arguments are passed, with no named ones.
  DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
  UINT argErr = 0;
  return dispatch->Invoke(IdOf(dispatch, name), GUID_NULL, 0x409, DISPATCH_METHOD, &params, result, error,
                          &argErr);
}

// The VARIANT only borrows the string; the caller keeps ownership, and nothing here frees it.
VARIANT StringArg(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

// The VARIANT only borrows the pointer: no AddRef is taken, and the caller keeps its reference.
VARIANT UnknownArg(IUnknown* unknown) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = unknown;
  return v;
}

TEST(ConvertDispatch, TypeInformationNamesAndHelp) {
  Registered registered;
  ComPtr<IConvertJ2CB> object;
  ASSERT_EQ(NewObject(&object), S_OK);
  UINT count = 0;
  EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(object->GetTypeInfoCount(nullptr), E_POINTER);
  ComPtr<ITypeInfo> info;
  // Exactly one type information exists, so index 1 is out of range, and a null out-parameter is
  // rejected before the lookup.
  EXPECT_EQ(object->GetTypeInfo(1, 0, info.out()), DISP_E_BADINDEX);
  EXPECT_EQ(object->GetTypeInfo(0, 0, nullptr), E_POINTER);
  ASSERT_EQ(object->GetTypeInfo(0, 0, info.out()), S_OK);

  for (const Member& m : kMembers) {
    EXPECT_EQ(IdOf(object.get(), m.name), m.dispid);
    Bstr name, help;
    ASSERT_EQ(info->GetDocumentation(m.dispid, name.out(), help.out(), nullptr, nullptr), S_OK);
    EXPECT_TRUE(name.view() == m.name);
    EXPECT_TRUE(help.view() == m.help);
  }
  EXPECT_EQ(IdOf(object.get(), u"conversionneeded"), 1610743809) << "names compare without case";
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Vacuum")};
  DISPID id = 0;
  // An unknown name gives DISP_E_UNKNOWNNAME, while a riid other than GUID_NULL, here
  // IID_IDispatch, gives DISP_E_UNKNOWNINTERFACE instead.
  EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(object->GetIDsOfNames(IID_IDispatch, unknown, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(object->Invoke(1610743808, IID_IDispatch, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  // 42 names no member of the interface, so the call fails with DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(object->Invoke(42, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST(ConvertDispatch, TypeInformationNeedsTheRegisteredLibrary) {
  // A module of its own, whose type information is not cached yet.
  TempRegistry temp;
  ModuleCopy module;
  ComPtr<IClassFactory> factory;
  ComPtr<IConvertJ2CB> object;
  ASSERT_EQ(module.Export<DllGetClassObjectFn>("DllGetClassObject")(CLSID_ConvertJ2CB, IID_IClassFactory,
                                                                    factory.outVoid()),
            S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IConvertJ2CB, object.outVoid()), S_OK);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Convert")};
  DISPID id = 0;
  // Each lookup retries the type library. An empty registry gives TYPE_E_LIBNOTREGISTERED, and a
  // file that is not registry text gives REGDB_E_READREGDB, so no failure is cached.
  EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), TYPE_E_LIBNOTREGISTERED);
  veld::com::test::writeFile(temp.file(), "not a registry");
  EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), REGDB_E_READREGDB);

  // The file is emptied first, because registration fails with a read error on a corrupt registry.
  veld::com::test::writeFile(temp.file(), "");
  ASSERT_EQ(module.Export<DllRegisterServerFn>("DllRegisterServer")(), S_OK);
  EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, DISPID_Convert);
}

TEST(ConvertDispatch, ConversionDrivenByName) {
  Registered registered;
  Conversion c(300);
  IConvertJ2CB* object = c.object.get();
  VARIANT result;
  VariantInit(&result);
  // A null callback is accepted, so a host can clear it by name.
  ASSERT_EQ(CallByName(object, u"SetCallBack", {UnknownArg(nullptr)}, &result), S_OK);
  RecordingCallback callback;
  ASSERT_EQ(CallByName(object, u"SetCallBack", {UnknownArg(&callback)}, &result), S_OK);
  EXPECT_EQ(callback.refs, 1u) << "the reference Invoke took for the call is given back";

  Bstr directory = Text(c.dir.path());
  ASSERT_EQ(CallByName(object, u"ConversionNeeded", {StringArg(directory.get())}, &result), S_OK);
  // ConversionNeeded's answer comes back as a VT_I1 in the result, with 1 meaning there is work to
  // do.
  EXPECT_EQ(result.vt, VT_I1);
  EXPECT_EQ(result.cVal, 1);

  ASSERT_EQ(CallByName(object, u"Convert", {}, &result), S_OK);
  ASSERT_FALSE(callback.values.empty());
  EXPECT_EQ(callback.values.back(), 100.0);
  EXPECT_TRUE(c.callback.values.empty()) << "the callback replaced is no longer called";
  EXPECT_TRUE(std::filesystem::exists(c.dir.file("ImageCatalog.orig")));

  // After a successful Convert, the same directory needs no conversion.
  ASSERT_EQ(CallByName(object, u"ConversionNeeded", {StringArg(directory.get())}, &result), S_OK);
  EXPECT_EQ(result.cVal, 0);
}

TEST(ConvertDispatch, FailedConversionIsAnException) {
  Registered registered;
  Conversion c(20, /*failing=*/true);
  ASSERT_EQ(c.Needed(), 1);
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO error{};
  // A failing Convert comes back as DISP_E_EXCEPTION. EXCEPINFO's scode carries the code a vtable
  // call returns, the source names the interface and the description holds the engine's message.
  EXPECT_EQ(CallByName(c.object.get(), u"Convert", {}, &result, &error), DISP_E_EXCEPTION);
  EXPECT_EQ(error.scode, hresult(0x80040214));
  EXPECT_TRUE(veld::com::bstrView(error.bstrSource) == u"IConvertJ2CB");
  std::string description;
  EXPECT_TRUE(veld::com::bstrToUtf8(error.bstrDescription, &description));
  EXPECT_NE(description.find("Duplicate image name"), std::string::npos) << description;
  // The caller owns the strings in EXCEPINFO and frees each one; SysFreeString ignores a null
  // string.
  SysFreeString(error.bstrSource);
  SysFreeString(error.bstrDescription);
  SysFreeString(error.bstrHelpFile);
}

}  // namespace
}  // namespace veld::conversion::com::test
