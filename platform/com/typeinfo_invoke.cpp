// Late-bound calls: converting each VARIANT argument to its declared parameter type, then calling
// the vtable slot through the call shape of the member's signature.
#include "platform/com/typeinfo_invoke.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace veld::com {

namespace {

// Bounds the argument storage below. Every shape in kShapes takes at most this many parameters.
constexpr size_t kMaxParams = 2;

// One converted argument, read through the member that matches the shape's parameter type.
union Arg {
  BSTR bstr;
  CHAR* chars;
  void* ptr;
  DOUBLE* dbl;
};

using CallShape = HRESULT (*)(void* self, UINT slot, const Arg* args);

// Calls vtable[slot] of self as a plain function taking `this` first (the platform's layout).
template <class... A>
HRESULT callSlot(void* self, UINT slot, A... args) {
  using Fn = HRESULT (*)(void*, A...);
  // The first word of the object is taken as its vtable pointer, and the slot indexes into that
  // table.
  void** vtable = *static_cast<void***>(self);
  return reinterpret_cast<Fn>(vtable[slot])(self, args...);
}

struct ShapeEntry {
  size_t count;
  std::array<ParamType, kMaxParams> types;
  CallShape call;
};

// Each entry is one supported signature: a parameter count, the parameter types in order, and a
// function that calls the slot with that argument list. A member whose parameters match no entry
// cannot be invoked.
const ShapeEntry kShapes[] = {
    {0, {}, [](void* s, UINT slot, const Arg*) { return callSlot(s, slot); }},
    {2,
     {ParamType::bstr, ParamType::charPtr},
     [](void* s, UINT slot, const Arg* a) { return callSlot(s, slot, a[0].bstr, a[1].chars); }},
    {1,
     {ParamType::interfacePtr},
     [](void* s, UINT slot, const Arg* a) { return callSlot(s, slot, a[0].ptr); }},
    {1, {ParamType::doublePtr}, [](void* s, UINT slot, const Arg* a) { return callSlot(s, slot, a[0].dbl); }},
};

CallShape findShape(const MemberDesc& m) {
  for (const ShapeEntry& e : kShapes) {
    // Checking the count first makes both ranges the same length for std::equal.
    if (e.count == m.params.size() &&
        std::equal(m.params.begin(), m.params.end(), e.types.begin(),
                   [](const ParamDesc& p, ParamType t) { return p.type == t; })) {
      return e.call;
    }
  }
  return nullptr;
}

// Per-argument storage that outlives the conversion until the call returns.
struct Slot {
  Arg arg{};
  // Holds a number converted from a by-value argument, so the DOUBLE* handed to the member stays
  // valid until the call returns.
  DOUBLE number = 0;
  IUnknown* held = nullptr;  // released after the call
};

// Only these four numeric variant types convert. Anything else is a type mismatch.
bool toDouble(const VARIANT& v, DOUBLE* out) {
  switch (v.vt) {
    case VT_R8:
      *out = v.dblVal;
      return true;
    case VT_R4:
      *out = v.fltVal;
      return true;
    case VT_I4:
      *out = v.lVal;
      return true;
    case VT_I2:
      *out = v.iVal;
      return true;
    default:
      return false;
  }
}

HRESULT convert(const ParamDesc& p, const VARIANT& v, Slot* slot) {
  switch (p.type) {
    case ParamType::bstr:
      // The BSTR passed is the caller's own string, not a copy, so it lives only as long as the
      // caller's VARIANT.
      if (v.vt == VT_BSTR) return slot->arg.bstr = v.bstrVal, S_OK;
      if (v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal) return slot->arg.bstr = *v.pbstrVal, S_OK;
      return DISP_E_TYPEMISMATCH;
    case ParamType::charPtr:
      if (v.vt == (VT_BYREF | VT_I1) && v.pcVal) return slot->arg.chars = v.pcVal, S_OK;
      if (v.vt == (VT_BYREF | VT_UI1) && v.pbVal)
        return slot->arg.chars = reinterpret_cast<CHAR*>(v.pbVal), S_OK;
      return DISP_E_TYPEMISMATCH;
    case ParamType::doublePtr:
      if (v.vt == (VT_BYREF | VT_R8) && v.pdblVal) return slot->arg.dbl = v.pdblVal, S_OK;
      // A by-value number is copied into the slot and the member receives a pointer to that copy,
      // so anything written through it is not seen by the caller.
      if (!toDouble(v, &slot->number)) return DISP_E_TYPEMISMATCH;
      slot->arg.dbl = &slot->number;
      return S_OK;
    case ParamType::interfacePtr: {
      IUnknown* unk = nullptr;
      if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) {
        unk = v.punkVal;
      } else if ((v.vt == (VT_BYREF | VT_UNKNOWN) || v.vt == (VT_BYREF | VT_DISPATCH)) && v.ppunkVal) {
        unk = *v.ppunkVal;
      } else if (v.vt != VT_EMPTY && v.vt != VT_NULL) {
        return DISP_E_TYPEMISMATCH;
      }
      // VT_EMPTY, VT_NULL and a null interface pointer all pass a null interface.
      slot->arg.ptr = nullptr;
      if (unk == nullptr) return S_OK;
      void* wanted = nullptr;
      // The object is queried for the declared interface, or IUnknown when none is named. The
      // reference obtained is kept in held and released after the call.
      if (FAILED(unk->QueryInterface(p.iid ? *p.iid : IID_IUnknown, &wanted)) || wanted == nullptr) {
        return DISP_E_TYPEMISMATCH;
      }
      slot->held = static_cast<IUnknown*>(wanted);
      slot->arg.ptr = wanted;
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

void fillException(EXCEPINFO* ei, const char16_t* source, HRESULT hr) {
  if (ei == nullptr) return;
  // Zeroing first leaves every other field empty. The caller owns the BSTR placed in bstrSource.
  std::memset(ei, 0, sizeof *ei);
  ei->bstrSource = SysAllocString(source);
  ei->scode = hr;
}

}  // namespace

bool canInvoke(const MemberDesc& member) { return findShape(member) != nullptr; }

HRESULT invokeMember(const MemberDesc& m, const char16_t* source, void* instance, const DISPPARAMS& dp,
                     VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  CallShape call = findShape(m);
  if (call == nullptr) return E_NOTIMPL;
  const size_t total = m.params.size();
  const bool retvalLast = total > 0 && (m.params[total - 1].flags & PARAMFLAG_FRETVAL) &&
                          m.params[total - 1].type == ParamType::charPtr;
  // The argument count must equal the parameter count, or be one less when the last parameter is a
  // [retval] char pointer the caller left out.
  if (dp.cArgs != total && !(retvalLast && dp.cArgs == total - 1)) return DISP_E_BADPARAMCOUNT;

  std::array<Slot, kMaxParams> slots{};
  CHAR retval = 0;
  HRESULT hr = S_OK;
  for (size_t i = 0; i < total && SUCCEEDED(hr); ++i) {
    // The member writes its byte into the local retval instead.
    if (i >= dp.cArgs) {  // the omitted [retval]
      slots[i].arg.chars = &retval;
      continue;
    }
    // Example: with two arguments, parameter 0 takes rgvarg[1] and parameter 1 takes rgvarg[0].
    UINT at = dp.cArgs - 1 - static_cast<UINT>(i);  // arguments arrive last first
    hr = convert(m.params[i], dp.rgvarg[at], &slots[i]);
    // The loop stops at the first failed conversion. argErr reports the rgvarg index, not the
    // parameter index.
    if (FAILED(hr) && argErr != nullptr) *argErr = at;
  }
  if (SUCCEEDED(hr)) {
    Arg args[kMaxParams];
    // Entries past the parameter count stay zero from the value-initialized slots.
    for (size_t i = 0; i < kMaxParams; ++i) args[i] = slots[i].arg;
    hr = call(instance, m.slot, args);
    if (FAILED(hr)) {
      fillException(excepInfo, source, hr);
      hr = DISP_E_EXCEPTION;
    } else {
      // Any success code from the member, such as S_FALSE, is reported as S_OK.
      hr = S_OK;
      if (result != nullptr) {
        VariantInit(result);
        // The byte is returned only when the caller left out the [retval] argument.
        if (dp.cArgs < total) {
          result->vt = VT_I1;
          result->cVal = retval;
        }
      }
    }
  }
  // Runs whether conversion or the call failed, so interfaces queried for earlier arguments are
  // released even when a later step fails.
  for (Slot& s : slots) {
    if (s.held != nullptr) s.held->Release();
  }
  return hr;
}

}  // namespace veld::com
