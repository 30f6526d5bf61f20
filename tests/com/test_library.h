// Test fixture shared by the test program and the test server module: a dual interface with one
// member of every call shape the type information supports, a callback interface, their library
// description, and the object that implements them. Its members mirror the conversion object's:
//   ITestObject (IDispatch): 7 Ping()  8 Greet(BSTR name, [out,retval] CHAR* known)
//                            9 SetSink(ITestSink*)  10 Report(DOUBLE* value)
//   ITestSink (IUnknown):    3 Notify(DOUBLE* value)
#pragma once

#include <atomic>
#include <string>

#include "platform/com/typelib_desc.h"

namespace veld::com::test {

inline constexpr IID IID_ITestObject = {
    0x5D1C7E20, 0x4A11, 0x4C3E, {0x9B, 0x01, 0x6E, 0x2F, 0x10, 0x7A, 0x00, 0x01}};
inline constexpr IID IID_ITestSink = {
    0x5D1C7E20, 0x4A11, 0x4C3E, {0x9B, 0x01, 0x6E, 0x2F, 0x10, 0x7A, 0x00, 0x02}};
inline constexpr CLSID CLSID_TestObject = {
    0x5D1C7E20, 0x4A11, 0x4C3E, {0x9B, 0x01, 0x6E, 0x2F, 0x10, 0x7A, 0x00, 0x03}};
inline constexpr GUID LIBID_TestLib = {
    0x5D1C7E20, 0x4A11, 0x4C3E, {0x9B, 0x01, 0x6E, 0x2F, 0x10, 0x7A, 0x00, 0x04}};

class ITestSink : public IUnknown {
 public:
  virtual HRESULT Notify(DOUBLE* value) = 0;
};

class ITestObject : public IDispatch {
 public:
  virtual HRESULT Ping() = 0;
  virtual HRESULT Greet(BSTR name, CHAR* known) = 0;
  virtual HRESULT SetSink(ITestSink* sink) = 0;
  virtual HRESULT Report(DOUBLE* value) = 0;
};

extern const InterfaceDesc kTestObjectDesc;
extern const InterfaceDesc kTestSinkDesc;
extern const TypeLibDesc kTestLibrary;

// Objects alive in this binary (the module and the test program each count their own).
extern std::atomic<int> liveTestObjects;

// Greet answers 1 for "veld" in any case, 0 otherwise, and E_INVALIDARG for an empty name.
// IDispatch is served from the ITypeInfo given at creation (held for the object's life).
class TestObject final : public ITestObject {
 public:
  explicit TestObject(ITypeInfo* info);
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
  HRESULT Ping() override;
  HRESULT Greet(BSTR name, CHAR* known) override;
  HRESULT SetSink(ITestSink* sink) override;
  HRESULT Report(DOUBLE* value) override;

  int pings = 0;
  std::u16string lastName;
  ITestSink* sink = nullptr;
  double total = 0;

 private:
  ~TestObject();
  std::atomic<ULONG> refs_{1};
  ITypeInfo* info_;
};

}  // namespace veld::com::test
