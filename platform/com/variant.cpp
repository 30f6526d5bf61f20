// VARIANT life cycle: which types own something (BSTR, interface references) and how they are
// released and duplicated.
#include "platform/com/variant.h"

#include "platform/com/unknown.h"

namespace {

bool isKnownType(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  // Any bit outside the type mask and VT_BYREF, such as the array or vector flags, makes the type
  // unknown.
  if ((vt & ~(VT_TYPEMASK | VT_BYREF)) != 0) return false;  // arrays, vectors: not in the subset
  switch (base) {
    case VT_EMPTY:
    case VT_NULL:
      // EMPTY and NULL are valid only by value.
      return (vt & VT_BYREF) == 0;
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return true;
    case VT_VARIANT:
      // VT_VARIANT is valid only by reference.
      return (vt & VT_BYREF) != 0;
    default:
      return false;
  }
}

}  // namespace

void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  if (!isKnownType(v->vt)) return DISP_E_BADVARTYPE;
  // By-reference variants carry VT_BYREF in vt, so they match neither case and own nothing; they
  // are only reset.
  if (v->vt == VT_BSTR) {
    SysFreeString(v->bstrVal);
  } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal != nullptr) {
    v->punkVal->Release();
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (!isKnownType(src->vt)) return DISP_E_BADVARTYPE;
  // Self-copy returns here; otherwise clearing dest would free src's own BSTR.
  if (dest == src) return S_OK;
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
    // Duplicated by byte length, so embedded nulls and odd byte counts survive. If allocation
    // fails, dest has already been cleared and stays VT_EMPTY.
    BSTR copy =
        SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
    if (copy == nullptr) return E_OUTOFMEMORY;
    *dest = *src;
    dest->bstrVal = copy;
    return S_OK;
  }
  *dest = *src;
  // A null BSTR or interface is copied as null; a non-null interface is AddRef'ed so that each
  // variant owns one reference.
  if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal != nullptr) src->punkVal->AddRef();
  return S_OK;
}
