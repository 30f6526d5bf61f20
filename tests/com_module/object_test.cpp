// The ConvertJ2CB object through its vtable: one identity for IConvertJ2CB and IDispatch,
// aggregation, the checks of ConversionNeeded, Convert with and without a callback, and a failing
// conversion's result.
#include <gtest/gtest.h>

#include <filesystem>

#include "server.h"

namespace veld::conversion::com::test {
namespace {

using veld::platform::test::TempDir;

TEST(ConvertObject, OneIdentityForItsInterfaces) {
  ComPtr<IConvertJ2CB> object;
  ASSERT_EQ(NewObject(&object), S_OK);
  ComPtr<IDispatch> dispatch;
  ComPtr<IConvertJ2CB> again;
  ComPtr<IUnknown> fromObject, fromDispatch;
  ASSERT_EQ(object->QueryInterface(IID_IDispatch, dispatch.outVoid()), S_OK);
  ASSERT_EQ(dispatch->QueryInterface(IID_IConvertJ2CB, again.outVoid()), S_OK);
  // The IDispatch from QueryInterface is the object's own IDispatch base, and asking back for
  // IConvertJ2CB returns the original pointer.
  EXPECT_EQ(static_cast<IDispatch*>(object.get()), dispatch.get());
  EXPECT_EQ(object.get(), again.get());
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, fromObject.outVoid()), S_OK);
  ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, fromDispatch.outVoid()), S_OK);
  // By the COM identity rule, IUnknown asked through either interface must be the same pointer.
  EXPECT_EQ(fromObject.get(), fromDispatch.get());

  // The interfaces of the class object, of the callback and of type information, and GUID_NULL,
  // are all refused, and each refusal clears the out-parameter.
  for (const IID& iid : {IID_IClassFactory, IID_ICallback, IID_ITypeInfo, GUID_NULL}) {
    void* result = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(object->QueryInterface(iid, &result), E_NOINTERFACE) << formatGuid(iid);
    EXPECT_EQ(result, nullptr);
  }
  EXPECT_EQ(object->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
}

TEST(ConvertObject, AggregatedObjectDelegatesToTheOuterOne) {
  {
    Outer outer;
    ASSERT_EQ(outer.created, S_OK);
    ASSERT_NE(outer.inner, nullptr);
    EXPECT_EQ(outer.refs, 1u) << "creating the inner object takes no reference on the outer one";

    ComPtr<IConvertJ2CB> face;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IConvertJ2CB, face.outVoid()), S_OK);
    // When aggregated, references taken through IConvertJ2CB go to the outer object's count: 1
    // held by Outer plus face's makes 2, and the explicit AddRef makes 3.
    EXPECT_EQ(outer.refs, 2u) << "a reference through IConvertJ2CB is the outer object's";
    face->AddRef();
    EXPECT_EQ(outer.refs, 3u);
    face->Release();

    ComPtr<IUnknown> controlling, own;
    ComPtr<IUnknown> outerOnly;
    // QueryInterface through face is delegated to the outer object, so IUnknown yields the outer
    // object, and IID_Outer, which only the outer object knows, succeeds.
    ASSERT_EQ(face->QueryInterface(IID_IUnknown, controlling.outVoid()), S_OK);
    EXPECT_EQ(controlling.get(), static_cast<IUnknown*>(&outer));
    EXPECT_EQ(face->QueryInterface(IID_Outer, outerOnly.outVoid()), S_OK);
    // The inner IUnknown does not delegate: it returns itself for IUnknown and refuses IID_Outer.
    ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, own.outVoid()), S_OK);
    EXPECT_EQ(own.get(), outer.inner) << "the inner IUnknown answers for itself";
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IDispatch, dispatch.outVoid()), S_OK);
    EXPECT_EQ(static_cast<IDispatch*>(face.get()), dispatch.get());
    EXPECT_EQ(outer.inner->QueryInterface(IID_Outer, outerOnly.outVoid()), E_NOINTERFACE);
  }
  EXPECT_EQ(server().canUnloadNow(), S_OK) << "releasing the inner IUnknown destroyed the object";
}

TEST(ConvertObject, ConversionNeededAnswersAndChecksItsArguments) {
  TempDir dir;
  WriteCatalog(dir.path(), 5);
  ComPtr<IConvertJ2CB> object;
  ASSERT_EQ(NewObject(&object), S_OK);
  struct Case {
    const char* what;
    std::string directory;
    CHAR expected;
  };
  const Case cases[] = {
      {"catalog directory", dir.path(), 1},
      {"with a trailing separator", dir.path() + "/", 1},
      {"directory without catalog", dir.path() + "/nothing", 0},
  };
  for (const Case& c : cases) {
    // 7 is neither answer, so a call that failed to write its answer would be caught.
    CHAR needed = 7;
    EXPECT_EQ(object->ConversionNeeded(Text(c.directory).get(), &needed), S_OK) << c.what;
    EXPECT_EQ(needed, c.expected) << c.what;
  }

  // A failed call leaves the last answer in force: Convert still has nothing to do.
  EXPECT_EQ(object->ConversionNeeded(Text(dir.path()).get(), nullptr), E_POINTER);
  // The 15 characters include a null character at index 4, so the text cannot be a path; the call
  // is refused with E_INVALIDARG and needed stays 7.
  veld::com::Bstr cut(std::u16string_view(u"/tmp\0/elsewhere", 15));
  CHAR needed = 7;
  EXPECT_EQ(object->ConversionNeeded(cut.get(), &needed), E_INVALIDARG);
  EXPECT_EQ(needed, 7);
  // The last answer that stood was 0, for the directory without a catalog, so Convert does nothing
  // and ImageCatalog.mdb is still in place.
  EXPECT_EQ(object->Convert(), S_OK);
  EXPECT_TRUE(std::filesystem::exists(dir.file("ImageCatalog.mdb")));
}

TEST(ConvertObject, ConvertCallsTheCallbackOnlyWhenSet) {
  Conversion c(20);
  // Without a prior ConversionNeeded, Convert succeeds, does nothing and reports no progress.
  EXPECT_EQ(c.object->Convert(), S_OK) << "nothing to do before ConversionNeeded";
  EXPECT_TRUE(c.callback.values.empty());

  // With the callback cleared, the conversion runs without progress calls, and the callback's
  // count shows that no reference was kept on it.
  ASSERT_EQ(c.object->SetCallBack(nullptr), S_OK);
  ASSERT_EQ(c.Needed(), 1);
  EXPECT_EQ(c.object->Convert(), S_OK);
  EXPECT_TRUE(c.callback.values.empty());
  EXPECT_EQ(c.callback.refs, 1u);
  // A successful conversion keeps the old catalog as ImageCatalog.orig, and ImageCatalog.mdb is
  // gone.
  EXPECT_TRUE(std::filesystem::exists(c.dir.file("ImageCatalog.orig")));
  EXPECT_FALSE(std::filesystem::exists(c.dir.file("ImageCatalog.mdb")));
}

TEST(ConvertObject, ConvertReportsProgressThenOneHundred) {
  Conversion c(300);
  ASSERT_EQ(c.Needed(), 1);
  ASSERT_EQ(c.object->Convert(), S_OK);
  const std::vector<double>& values = c.callback.values;
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 100.0);
  // Every value before the last lies in (0, 1] and never decreases; only the final value is 100.
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    EXPECT_GT(values[i], 0.0);
    EXPECT_LE(values[i], 1.0);
    if (i > 0) {
      EXPECT_GE(values[i], values[i - 1]);
    }
    EXPECT_EQ(c.callback.addresses[i], c.callback.addresses.back()) << "always the object's own value";
  }
  EXPECT_EQ(c.callback.refs, 1u);
}

TEST(ConvertObject, FailedConversionReturnsItsCodeAndKeepsTheOldCatalog) {
  Conversion c(20, /*failing=*/true);
  ASSERT_EQ(c.Needed(), 1);
  // The engine's "unique key refused" (20) comes back as a failure, never as a success code.
  EXPECT_EQ(c.object->Convert(), hresult(0x80040214));
  // The old catalog stays in place, no final 100 was reported, and the directory still needs
  // conversion.
  EXPECT_TRUE(std::filesystem::exists(c.dir.file("ImageCatalog.mdb")));
  EXPECT_TRUE(c.callback.values.empty() || c.callback.values.back() != 100.0);
  EXPECT_EQ(c.Needed(), 1);
}

}  // namespace
}  // namespace veld::conversion::com::test
