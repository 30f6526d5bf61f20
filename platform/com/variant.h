// VARIANT and the argument blocks of IDispatch::Invoke: the subset of variant types the interfaces
// need (integers, doubles, BSTR, booleans, interface pointers, and by-reference CHAR/BYTE/DOUBLE),
// with VariantInit/VariantClear/VariantCopy, DISPPARAMS, EXCEPINFO and the DISPATCH_* flags.
//
// Layout on x86-64 (24 bytes): vt u16 at 0, three reserved u16, the value union at 8 (16 bytes).
// DISPPARAMS (24 bytes): rgvarg at 0, rgdispidNamedArgs at 8, cArgs u32 at 16, cNamedArgs at 20.
#pragma once

#include <cstddef>

#include "platform/com/bstr.h"
#include "platform/com/com_types.h"

class IUnknown;
class IDispatch;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_USERDEFINED = 29,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    int64_t llVal;
    LONG lVal;
    SHORT iVal;
    BYTE bVal;
    CHAR cVal;
    float fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    CHAR* pcVal;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    DOUBLE* pdblVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    VARIANT* pvarVal;
    void* byref;
    struct {
      void* pvRecord;
      void* pRecInfo;
    } record;
  };
};
using VARIANTARG = VARIANT;
static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, llVal) == 8);

// Sets vt to VT_EMPTY.
void VariantInit(VARIANT* v);
// Frees what the variant owns (a BSTR, a reference on an interface) and leaves it VT_EMPTY;
// DISP_E_BADVARTYPE (variant untouched) for a type outside the subset, E_INVALIDARG for null.
HRESULT VariantClear(VARIANT* v);
// Clears dest, then copies src into it: BSTRs are duplicated and interfaces AddRef'ed; by-reference
// values copy the pointer. On failure dest is left VT_EMPTY.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

struct DISPPARAMS {
  VARIANTARG* rgvarg;  // arguments in reverse order: rgvarg[cArgs - 1] is the first one
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};
static_assert(sizeof(DISPPARAMS) == 24);

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr MEMBERID MEMBERID_NIL = -1;
