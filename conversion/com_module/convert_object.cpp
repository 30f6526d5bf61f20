// The ConvertJ2CB object: creation, its inner IUnknown with the reference count and the
// destruction guard, IDispatch over the cached type information, and the three methods, which
// hand over to the conversion driver. No C++ exception leaves a method.
#include "conversion/com_module/convert_object.h"

#include <cstdint>
#include <new>

#include "conversion/com_module/module.h"

namespace veld::conversion::com {

namespace {

// The count while the object is being destroyed: references taken and dropped by the destructor
// cannot bring it back to zero.
constexpr LONG kDestroying = -(INT32_MAX / 2);

template <typename Body>
HRESULT Guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace

HRESULT CConvertJ2CB::Create(IUnknown* outer, REFIID riid, void** ppv) {
  CConvertJ2CB* object = nullptr;
  try {
    object = new CConvertJ2CB(outer);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
  // Hold the object across the query, so that a failed query destroys it.
  object->inner_.AddRef();
  const HRESULT hr = object->inner_.QueryInterface(riid, ppv);
  object->inner_.Release();
  return hr;
}

CConvertJ2CB::CConvertJ2CB(IUnknown* outer)
    : inner_(*this), controlling_(outer != nullptr ? outer : &inner_) {
  LockModule();
}

CConvertJ2CB::~CConvertJ2CB() { UnlockModule(); }

HRESULT CConvertJ2CB::Inner::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown) {
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  if (riid != IID_IConvertJ2CB && riid != IID_IDispatch) return E_NOINTERFACE;
  IConvertJ2CB* face = &object_;
  *ppv = face;
  face->AddRef();  // on the controlling object, as every reference through IConvertJ2CB
  return S_OK;
}

ULONG CConvertJ2CB::Inner::AddRef() { return static_cast<ULONG>(++object_.refs_); }

ULONG CConvertJ2CB::Inner::Release() {
  const LONG refs = --object_.refs_;
  if (refs == 0) {
    object_.refs_ = kDestroying;
    delete &object_;
  }
  return static_cast<ULONG>(refs);
}

HRESULT CConvertJ2CB::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo == nullptr) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

HRESULT CConvertJ2CB::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_POINTER;
  *ppTInfo = nullptr;
  if (iTInfo != 0) return DISP_E_BADINDEX;
  ITypeInfo* info = nullptr;
  const HRESULT hr = CachedTypeInfo(&info);
  if (FAILED(hr)) return hr;
  info->AddRef();
  *ppTInfo = info;
  return S_OK;
}

HRESULT CConvertJ2CB::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
  if (riid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  const HRESULT hr = CachedTypeInfo(&info);
  if (FAILED(hr)) return hr;
  return info->GetIDsOfNames(rgszNames, cNames, rgDispId);
}

HRESULT CConvertJ2CB::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                             VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (riid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  const HRESULT hr = CachedTypeInfo(&info);
  if (FAILED(hr)) return hr;
  const HRESULT result = info->Invoke(static_cast<IConvertJ2CB*>(this), dispIdMember, wFlags, pDispParams,
                                      pVarResult, pExcepInfo, puArgErr);
  // A failed conversion tells a late-bound host what went wrong, as far as the driver knows.
  if (result == DISP_E_EXCEPTION && pExcepInfo != nullptr && pExcepInfo->bstrDescription == nullptr &&
      dispIdMember == DISPID_Convert && !driver_.LastError().empty()) {
    pExcepInfo->bstrDescription = veld::com::allocBstrUtf8(driver_.LastError());
  }
  return result;
}

HRESULT CConvertJ2CB::Convert() {
  return Guarded([&] { return ConvertFailureFromEngineResult(driver_.Convert()); });
}

HRESULT CConvertJ2CB::ConversionNeeded(BSTR dbDir, CHAR* needed) {
  // A call that fails leaves the object as it was.
  if (needed == nullptr) return E_POINTER;
  if (veld::com::bstrView(dbDir).find(u'\0') != std::u16string_view::npos) return E_INVALIDARG;
  return Guarded([&] { return driver_.ConversionNeeded(dbDir != nullptr ? dbDir : u"", needed); });
}

HRESULT CConvertJ2CB::SetCallBack(ICallback* pCallBack) { return driver_.SetCallBack(pCallBack); }

}  // namespace veld::conversion::com
