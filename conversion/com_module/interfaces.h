// What a host needs to use the VELD_J2CB server: the identifiers of its class, interfaces and
// type library, its program identifiers, and IConvertJ2CB with its binary layout. ICallback, the
// progress sink a host implements, comes from the conversion driver.
//
// IConvertJ2CB vtable slots: 0..2 IUnknown, 3..6 IDispatch, 7 Convert(), 8 ConversionNeeded(BSTR
// dbDir, CHAR* needed), 9 SetCallBack(ICallback*). ICallback: 0..2 IUnknown, 3 UpdateProgress(DOUBLE*).
#pragma once

#include "conversion/driver/callback.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

inline constexpr CLSID CLSID_ConvertJ2CB = {
    0x84523918, 0xF531, 0x450B, {0xBA, 0xEF, 0x1F, 0xC7, 0xC5, 0x5A, 0x3C, 0x82}};
inline constexpr IID IID_IConvertJ2CB = {
    0x0CA70A11, 0xE1EE, 0x4B43, {0x84, 0xFD, 0x68, 0xFF, 0x1E, 0x38, 0x22, 0xA4}};
inline constexpr IID IID_ICallback = {
    0x035557D7, 0x1BB7, 0x4DC7, {0x8F, 0x2A, 0x1D, 0x74, 0x01, 0xB0, 0x2E, 0xF6}};
inline constexpr GUID LIBID_VELD_J2CBLib = {
    0x34B164AD, 0x7862, 0x445F, {0x85, 0x6A, 0xC3, 0x61, 0x84, 0xBD, 0x13, 0x4C}};
// The Callback class of registration script 103: registered by nobody and served by nobody.
inline constexpr CLSID CLSID_Callback = {
    0xF41A3F34, 0xC04B, 0x406E, {0xB7, 0x7A, 0x48, 0xA7, 0x95, 0xEB, 0x6A, 0x44}};

inline constexpr char16_t kProgIdConvertJ2CB[] = u"VELD_J2CB.ConvertJ2CB";
inline constexpr char16_t kProgIdConvertJ2CB1[] = u"VELD_J2CB.ConvertJ2CB.1";

// Dispatch identifiers of the members (assigned by position).
inline constexpr DISPID DISPID_Convert = 1610743808;
inline constexpr DISPID DISPID_ConversionNeeded = 1610743809;
inline constexpr DISPID DISPID_SetCallBack = 1610743810;
inline constexpr DISPID DISPID_UpdateProgress = 1610678272;

// Convert's result for a failure that the conversion reports as a positive engine result (20: a
// unique key refused): an error of the interface's own range, 0x80040200 plus the result
// (0x80040214), so that SUCCEEDED never holds for a failed conversion. Negative engine results and
// the other failure codes are returned as they are.
constexpr HRESULT ConvertFailureFromEngineResult(int32_t result) {
  if (result <= 0) return result;
  return result < 0xFE00 ? hresult(0x80040200u + uint32_t(result)) : E_FAIL;
}

class IConvertJ2CB : public IDispatch {
 public:
  // S_OK when converted or when nothing was to be done; otherwise a failure HRESULT.
  virtual HRESULT Convert() = 0;
  // *needed receives 1 when dbDir holds an old catalog, else 0 (one byte, not a 16-bit Boolean).
  virtual HRESULT ConversionNeeded(BSTR dbDir, CHAR* needed) = 0;
  // No reference is taken on pCallBack; the host keeps it alive while Convert runs.
  virtual HRESULT SetCallBack(ICallback* pCallBack) = 0;
};

// Exports of the module besides the four classic ones (see exports.cpp).
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
