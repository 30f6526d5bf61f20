// The test library's description and the test object's implementation.
#include "test_library.h"

#include "platform/com/utf.h"

namespace veld::com::test {

namespace {

// Greet takes name as input. known is an out byte pointer flagged as retval, so a late-bound
// caller may leave it out and receive it as the result.
const ParamDesc kGreetParams[] = {
    {u"name", ParamType::bstr, PARAMFLAG_FIN},
    {u"known", ParamType::charPtr, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL},
};
// The IID tells the type information which interface an argument for this parameter must be
// queried for.
const ParamDesc kSetSinkParams[] = {{u"sink", ParamType::interfacePtr, PARAMFLAG_FIN, &IID_ITestSink}};
// Shared by Report and Notify, which both take a pointer to a double.
const ParamDesc kValueParams[] = {{u"value", ParamType::doublePtr, PARAMFLAG_FIN}};

// Columns: name, dispatch identifier, documentation, vtable slot, parameters. The slots 7 to 10
// follow IUnknown's 3 and IDispatch's 4 methods, in ITestObject's declaration order.
const MemberDesc kTestObjectMembers[] = {
    {u"Ping", 0x60020000, u"method Ping", 7, {}},
    {u"Greet", 0x60020001, u"method Greet", 8, kGreetParams},
    {u"SetSink", 0x60020002, u"method SetSink", 9, kSetSinkParams},
    {u"Report", 0x60020003, u"method Report", 10, kValueParams},
};
const MemberDesc kTestSinkMembers[] = {{u"Notify", 0x60010000, u"method Notify", 3, kValueParams}};

// The library's indexes follow this order, then the coclasses: ITestObject is 0, ITestSink is 1,
// TestObject is 2.
const InterfaceDesc* const kInterfaces[] = {&kTestObjectDesc, &kTestSinkDesc};
const CoclassDesc kCoclasses[] = {{u"TestObject", CLSID_TestObject, u"TestObject Class", &kTestObjectDesc}};

}  // namespace

const InterfaceDesc kTestObjectDesc = {u"ITestObject",
                                       IID_ITestObject,
                                       u"ITestObject Interface",
                                       TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                                       true,
                                       kTestObjectMembers};
const InterfaceDesc kTestSinkDesc = {
    u"ITestSink", IID_ITestSink,   u"ITestSink Interface", TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION,
    false,        kTestSinkMembers};
const TypeLibDesc kTestLibrary = {u"VeldTestLib", LIBID_TestLib, 1, 0, 0x409, u"Veld test 1.0 Type Library",
                                  kInterfaces,    kCoclasses};

// Raised by each constructor and lowered by each destructor. The module's DllCanUnloadNow reads
// it.
std::atomic<int> liveTestObjects{0};

// The type information is held from construction until the destructor releases it.
TestObject::TestObject(ITypeInfo* info) : info_(info) {
  if (info_ != nullptr) info_->AddRef();
  ++liveTestObjects;
}

TestObject::~TestObject() {
  if (info_ != nullptr) info_->Release();
  --liveTestObjects;
}

// IUnknown, IDispatch and ITestObject all return the same pointer, because ITestObject derives
// from IDispatch.
HRESULT TestObject::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_ITestObject) return E_NOINTERFACE;
  *ppv = static_cast<ITestObject*>(this);
  AddRef();
  return S_OK;
}

// The destructor is private, so only the last Release can destroy an object.
ULONG TestObject::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT TestObject::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo == nullptr) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

HRESULT TestObject::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_POINTER;
  *ppTInfo = nullptr;
  if (iTInfo != 0) return DISP_E_BADINDEX;
  info_->AddRef();
  *ppTInfo = info_;
  return S_OK;
}

HRESULT TestObject::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
  // The interface IID and locale are ignored, and the lookup is left to the type information.
  return info_->GetIDsOfNames(rgszNames, cNames, rgDispId);
}

HRESULT TestObject::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  // Passes itself as ITestObject* so that the type information calls the members through that
  // vtable.
  return info_->Invoke(static_cast<ITestObject*>(this), dispIdMember, wFlags, pDispParams, pVarResult,
                       pExcepInfo, puArgErr);
}

HRESULT TestObject::Ping() {
  ++pings;
  return S_OK;
}

HRESULT TestObject::Greet(BSTR name, CHAR* known) {
  if (known == nullptr) return E_POINTER;
  // SysStringLen gives 0 for a null BSTR, so a null name is refused just like an empty one.
  if (SysStringLen(name) == 0) return E_INVALIDARG;
  lastName = std::u16string(bstrView(name));
  *known = foldAscii(lastName) == u"veld" ? 1 : 0;
  return S_OK;
}

HRESULT TestObject::SetSink(ITestSink* s) {
  sink = s;  // no reference taken, as with the conversion object's callback
  return S_OK;
}

HRESULT TestObject::Report(DOUBLE* value) {
  if (value == nullptr) return E_POINTER;
  total += *value;
  // The sink receives the caller's own pointer, not a copy, and its result is ignored.
  if (sink != nullptr) sink->Notify(value);
  return S_OK;
}

}  // namespace veld::com::test
