// The ConvertJ2CB COM object: a reference count, the conversion driver's state, and IConvertJ2CB
// (which is also its IDispatch) served from the type library. It can be aggregated: its inner
// IUnknown answers IUnknown, IConvertJ2CB and IDispatch, and IConvertJ2CB's own IUnknown methods
// go to the controlling object (the outer one, or the inner IUnknown when not aggregated).
//
// Each object locks the module while it lives. Threads: the object is used by one thread at a
// time (the host's main thread, as its registration without threading model says), so its count
// is a plain integer.
#pragma once

#include "conversion/com_module/interfaces.h"
#include "conversion/driver/driver.h"

namespace veld::conversion::com {

class CConvertJ2CB final : public IConvertJ2CB {
 public:
  // Makes an object (aggregated in outer when outer is not null) and queries it for riid; when the
  // query fails the object is destroyed and the query's result returned. E_OUTOFMEMORY when the
  // object cannot be made. The caller has checked ppv and the aggregation rule.
  static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv);

  // IUnknown of IConvertJ2CB: the controlling object's.
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return controlling_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return controlling_->AddRef(); }
  ULONG Release() override { return controlling_->Release(); }

  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  // A Convert that fails gives DISP_E_EXCEPTION with its HRESULT in scode and, in bstrDescription,
  // what the conversion met and where.
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  HRESULT Convert() override;
  // E_INVALIDARG for a directory with an embedded NUL, which would otherwise name another one.
  HRESULT ConversionNeeded(BSTR dbDir, CHAR* needed) override;
  HRESULT SetCallBack(ICallback* pCallBack) override;

 private:
  // The object's own IUnknown, which owns the reference count.
  class Inner final : public IUnknown {
   public:
    explicit Inner(CConvertJ2CB& object) : object_(object) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    CConvertJ2CB& object_;
  };

  explicit CConvertJ2CB(IUnknown* outer);
  ~CConvertJ2CB();
  CConvertJ2CB(const CConvertJ2CB&) = delete;
  CConvertJ2CB& operator=(const CConvertJ2CB&) = delete;

  Inner inner_;
  IUnknown* controlling_;
  LONG refs_ = 0;
  ConvertJ2CB driver_;
};

}  // namespace veld::conversion::com
