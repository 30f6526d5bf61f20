// The ITypeInfo object over a static description: identity and reference counting, names and
// documentation, the TYPEATTR and FUNCDESC blocks it hands out, and dispatch to invokeMember.
#include "platform/com/typeinfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/com/com_object.h"
#include "platform/com/typeinfo_invoke.h"
#include "platform/com/utf.h"

namespace veld::com {

namespace {

// Bit that GetImplTypeFlags reports for the one interface a coclass implements, marking it as the
// default.
inline constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;

// What a FUNCDESC block holds after the FUNCDESC itself: one ELEMDESC per parameter, then one
// TYPEDESC per parameter for what a pointer parameter points to. Freed as one allocation.
size_t funcDescBytes(size_t params) {
  // For two parameters this is sizeof(FUNCDESC) + 2 * (sizeof(ELEMDESC) + sizeof(TYPEDESC)).
  // GetFuncDesc puts the ELEMDESC array right after the FUNCDESC and the TYPEDESC array after
  // that, and ReleaseFuncDesc frees the whole block with ::operator delete.
  return sizeof(FUNCDESC) + params * (sizeof(ELEMDESC) + sizeof(TYPEDESC));
}

// Serves one library entry. The create functions below set exactly one of iface_ and coclass_.
// libDesc_ and lib_ are null when an interface is described without a library. Every method only
// reads the descriptions, so they must outlive the object.
class TypeInfo final : public ComObject<ITypeInfo> {
 public:
  TypeInfo(const InterfaceDesc* iface, const CoclassDesc* coclass, const TypeLibDesc* libDesc, ITypeLib* lib,
           UINT index)
      : ComObject(IID_ITypeInfo),
        iface_(iface),
        coclass_(coclass),
        libDesc_(libDesc),
        lib_(lib),
        index_(index) {
    // The library is held for this object's whole life and released in the destructor, so
    // GetContainingTypeLib and GetRefTypeInfo can hand it out.
    if (lib_ != nullptr) lib_->AddRef();
    if (iface_ == nullptr) return;
    // Keys are the ASCII-folded member names, so GetIDsOfNames matches without regard to case. If
    // two names fold alike, emplace keeps the first member.
    for (size_t i = 0; i < iface_->members.size(); ++i) names_.emplace(foldAscii(iface_->members[i].name), i);
  }

  HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override;
  HRESULT GetTypeComp(void**) override { return E_NOTIMPL; }
  HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
  HRESULT GetVarDesc(UINT, void**) override { return E_NOTIMPL; }
  HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override;
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
  HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override;
  HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
  HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                 EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
  HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                           BSTR* pBstrHelpFile) override;
  HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
  HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
  HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
  // Pairs with the new in GetTypeAttr.
  void ReleaseTypeAttr(TYPEATTR* pTypeAttr) override { delete pTypeAttr; }
  void ReleaseFuncDesc(FUNCDESC* pFuncDesc) override {
    // Matches the ::operator new that allocated the single block in GetFuncDesc. The parameter and
    // pointee arrays inside that block need no separate release.
    if (pFuncDesc != nullptr) ::operator delete(pFuncDesc);
  }
  void ReleaseVarDesc(void*) override {}

 private:
  // Private, so code outside the class cannot delete the object directly. The library reference
  // taken in the constructor is dropped here.
  ~TypeInfo() override {
    if (lib_ != nullptr) lib_->Release();
  }
  // Linear search by dispatch identifier, where the first member with memid wins. A coclass entry
  // has no members, so it always yields null.
  const MemberDesc* member(MEMBERID memid) const {
    if (iface_ == nullptr) return nullptr;
    for (const MemberDesc& m : iface_->members) {
      if (m.dispid == memid) return &m;
    }
    return nullptr;
  }
  // The library index of an interface, as its HREFTYPE; false when it is not in the library.
  bool refOf(const IID& iid, HREFTYPE* ref) const {
    // Without a library there is no index space, so no interface can be referred to.
    if (libDesc_ == nullptr) return false;
    for (size_t i = 0; i < libDesc_->interfaces.size(); ++i) {
      // The HREFTYPE is the interface's position in libDesc_->interfaces. That is also the library
      // index createTypeInfo uses, so GetRefTypeInfo can pass it straight to the library.
      if (libDesc_->interfaces[i]->iid == iid) return *ref = static_cast<HREFTYPE>(i), true;
    }
    return false;
  }
  void describeParam(const ParamDesc& p, ELEMDESC* e, TYPEDESC* pointee) const;

  const InterfaceDesc* iface_;
  const CoclassDesc* coclass_;
  const TypeLibDesc* libDesc_;
  ITypeLib* lib_;
  UINT index_;
  std::unordered_map<std::u16string, size_t> names_;  // folded member name -> index
};

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** ppTypeAttr) {
  if (ppTypeAttr == nullptr) return E_INVALIDARG;
  TYPEATTR* a = new (std::nothrow) TYPEATTR{};
  if (a == nullptr) return E_OUTOFMEMORY;
  // No constructor or destructor members are described, so both are MEMBERID_NIL. Every other
  // field not set below stays zero from the value-initialized TYPEATTR.
  a->memidConstructor = a->memidDestructor = MEMBERID_NIL;
  a->cbAlignment = alignof(void*);
  if (libDesc_ != nullptr) {
    a->lcid = libDesc_->lcid;
    a->wMajorVerNum = libDesc_->majorVersion;
    a->wMinorVerNum = libDesc_->minorVersion;
  }
  if (iface_ != nullptr) {
    a->guid = iface_->iid;
    a->typekind = iface_->dispatchBased ? TKIND_DISPATCH : TKIND_INTERFACE;
    a->cFuncs = static_cast<WORD>(iface_->members.size());
    a->cImplTypes = 1;
    // The vtable starts with IUnknown's three slots, plus IDispatch's four for a dispatch-based
    // interface, and the highest member slot can extend it. Example: a dispatch interface with
    // members in slots 7 and 8 gives 9 slots, so cbSizeVft is 9 * sizeof(void*).
    UINT slots = iface_->dispatchBased ? 7 : 3;
    for (const MemberDesc& m : iface_->members) slots = std::max(slots, m.slot + 1);
    a->cbSizeVft = static_cast<WORD>(slots * sizeof(void*));
    a->cbSizeInstance = sizeof(void*);
    a->wTypeFlags = iface_->typeFlags;
  } else {
    // Reached only for coclass entries, where the create functions set coclass_.
    a->guid = coclass_->clsid;
    a->typekind = TKIND_COCLASS;
    // A coclass reports its default interface as its only implemented type. This agrees with
    // GetRefTypeOfImplType and GetImplTypeFlags, which accept only index 0.
    a->cImplTypes = coclass_->defaultInterface ? 1 : 0;
    a->wTypeFlags = TYPEFLAG_FCANCREATE;
  }
  *ppTypeAttr = a;
  return S_OK;
}

// Fills one parameter's ELEMDESC. A BSTR, or an interface outside the library, is described
// directly. A char or double pointer, or a pointer to an interface the library contains, becomes
// VT_PTR. Its lptdesc then points at this parameter's own TYPEDESC in the same block, holding
// VT_I1, VT_R8, or VT_USERDEFINED with its HREFTYPE.
void TypeInfo::describeParam(const ParamDesc& p, ELEMDESC* e, TYPEDESC* pointee) const {
  e->paramdesc.wParamFlags = p.flags;
  switch (p.type) {
    case ParamType::bstr:
      e->tdesc.vt = VT_BSTR;
      return;
    case ParamType::charPtr:
      pointee->vt = VT_I1;
      break;
    case ParamType::doublePtr:
      pointee->vt = VT_R8;
      break;
    case ParamType::interfacePtr: {
      HREFTYPE ref;
      if (p.iid != nullptr && refOf(*p.iid, &ref)) {
        pointee->vt = VT_USERDEFINED;
        pointee->hreftype = ref;
        break;
      }
      // An interface not found in the library is described as VT_DISPATCH when its IID is exactly
      // IID_IDispatch, and as VT_UNKNOWN otherwise. The pointee TYPEDESC is left unused.
      e->tdesc.vt = (p.iid != nullptr && *p.iid == IID_IDispatch) ? VT_DISPATCH : VT_UNKNOWN;
      return;
    }
  }
  e->tdesc.vt = VT_PTR;
  e->tdesc.lptdesc = pointee;
}

HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) {
  if (ppFuncDesc == nullptr) return E_INVALIDARG;
  // A coclass entry has no functions, so every index fails.
  if (iface_ == nullptr || index >= iface_->members.size()) return TYPE_E_ELEMENTNOTFOUND;
  const MemberDesc& m = iface_->members[index];
  const size_t n = m.params.size();
  void* block = ::operator new(funcDescBytes(n), std::nothrow);
  if (block == nullptr) return E_OUTOFMEMORY;
  // Zeroing leaves unset fields empty, including the TYPEDESCs of parameters that need no pointee.
  std::memset(block, 0, funcDescBytes(n));
  FUNCDESC* f = static_cast<FUNCDESC*>(block);
  ELEMDESC* params = reinterpret_cast<ELEMDESC*>(f + 1);
  TYPEDESC* pointees = reinterpret_cast<TYPEDESC*>(params + n);
  f->memid = m.dispid;
  // With no parameters the array pointer is null rather than pointing past the FUNCDESC.
  f->lprgelemdescParam = n ? params : nullptr;
  f->funckind = iface_->dispatchBased ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
  f->invkind = INVOKE_FUNC;
  f->callconv = CC_CDECL;
  f->cParams = static_cast<SHORT>(n);
  // Byte offset of the member's vtable entry. Example: slot 8 gives 8 * sizeof(void*).
  f->oVft = static_cast<SHORT>(m.slot * sizeof(void*));
  // Every described member returns HRESULT.
  f->elemdescFunc.tdesc.vt = VT_HRESULT;
  for (size_t i = 0; i < n; ++i) describeParam(m.params[i], &params[i], &pointees[i]);
  *ppFuncDesc = f;
  return S_OK;
}

HRESULT TypeInfo::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) {
  if (rgBstrNames == nullptr || pcNames == nullptr) return E_INVALIDARG;
  *pcNames = 0;
  const MemberDesc* m = member(memid);
  if (m == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  UINT count = 0;
  // Names are filled member first, then parameters in order, and stop at cMaxNames. Example: a
  // member with two parameters and cMaxNames 2 yields the member name and the first parameter
  // name, with *pcNames set to 2.
  if (count < cMaxNames) rgBstrNames[count++] = SysAllocString(m->name);
  for (const ParamDesc& p : m->params) {
    if (count < cMaxNames) rgBstrNames[count++] = SysAllocString(p.name);
  }
  *pcNames = count;
  return S_OK;
}

HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) {
  if (pRefType == nullptr) return E_INVALIDARG;
  if (coclass_ == nullptr || index != 0 || coclass_->defaultInterface == nullptr)
    return TYPE_E_ELEMENTNOTFOUND;
  return refOf(coclass_->defaultInterface->iid, pRefType) ? S_OK : TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInfo::GetImplTypeFlags(UINT index, INT* pImplTypeFlags) {
  if (pImplTypeFlags == nullptr) return E_INVALIDARG;
  if (coclass_ == nullptr || index != 0 || coclass_->defaultInterface == nullptr)
    return TYPE_E_ELEMENTNOTFOUND;
  *pImplTypeFlags = IMPLTYPEFLAG_FDEFAULT;
  return S_OK;
}

HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
  // Null arrays are accepted only when no names are asked for.
  if ((rgszNames == nullptr || pMemId == nullptr) && cNames > 0) return E_INVALIDARG;
  if (cNames == 0) return S_OK;
  // Every identifier starts as DISPID_UNKNOWN, so a name that matches nothing stays marked even
  // when the others resolve.
  for (UINT i = 0; i < cNames; ++i) pMemId[i] = DISPID_UNKNOWN;
  // The first name is the member, and a null first name fails like an unknown one. A coclass entry
  // has an empty table, so it never reaches the iface_ dereference below.
  auto it = rgszNames[0] ? names_.find(foldAscii(std::u16string_view(rgszNames[0]))) : names_.end();
  if (it == names_.end()) return DISP_E_UNKNOWNNAME;
  const MemberDesc& m = iface_->members[it->second];
  pMemId[0] = m.dispid;
  HRESULT hr = S_OK;
  // The remaining names are parameters of that member, and a parameter's identifier is its index
  // in the member's list. A name that matches no parameter makes the result DISP_E_UNKNOWNNAME,
  // but the other names are still filled in.
  for (UINT i = 1; i < cNames; ++i) {
    std::u16string wanted = rgszNames[i] ? foldAscii(std::u16string_view(rgszNames[i])) : std::u16string();
    for (size_t p = 0; p < m.params.size(); ++p) {
      if (rgszNames[i] && foldAscii(std::u16string_view(m.params[p].name)) == wanted) {
        pMemId[i] = static_cast<MEMBERID>(p);
      }
    }
    if (pMemId[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT TypeInfo::Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  const MemberDesc* m = member(memid);
  // Only method calls are served, so property gets and puts on a described member are reported as
  // not found. The member is looked up before the arguments are checked.
  if (m == nullptr || (wFlags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  if (pvInstance == nullptr || pDispParams == nullptr) return E_INVALIDARG;
  if (pDispParams->cArgs > 0 && pDispParams->rgvarg == nullptr) return E_INVALIDARG;
  // Arguments are taken only by position.
  if (pDispParams->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  return invokeMember(*m, iface_->name, pvInstance, *pDispParams, pVarResult, pExcepInfo, puArgErr);
}

HRESULT TypeInfo::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                   DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
  const char16_t* name;
  const char16_t* help;
  // MEMBERID_NIL asks about the type itself, meaning the interface or coclass this object
  // describes.
  if (memid == MEMBERID_NIL) {
    name = iface_ ? iface_->name : coclass_->name;
    help = iface_ ? iface_->help : coclass_->help;
  } else if (const MemberDesc* m = member(memid)) {
    name = m->name;
    help = m->help;
  } else {
    return TYPE_E_ELEMENTNOTFOUND;
  }
  if (pBstrName != nullptr) *pBstrName = SysAllocString(name);
  if (pBstrDocString != nullptr) *pBstrDocString = SysAllocString(help);
  // No help context or help file is described, so these are always 0 and null.
  if (pdwHelpContext != nullptr) *pdwHelpContext = 0;
  if (pBstrHelpFile != nullptr) *pBstrHelpFile = nullptr;
  return S_OK;
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_INVALIDARG;
  *ppTInfo = nullptr;
  // Reference types are library interface indices (see refOf), so the bound is the interface
  // count. The library's GetTypeInfo then resolves the reference at the same index.
  if (lib_ == nullptr || libDesc_ == nullptr || hRefType >= libDesc_->interfaces.size()) {
    return TYPE_E_ELEMENTNOTFOUND;
  }
  return lib_->GetTypeInfo(hRefType, ppTInfo);
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
  if (lib_ == nullptr) return E_NOTIMPL;
  if (ppTLib != nullptr) {
    // The caller receives its own reference and must release it.
    lib_->AddRef();
    *ppTLib = lib_;
  }
  // index_ is this entry's position in the library, as passed in by the library's GetTypeInfo.
  if (pIndex != nullptr) *pIndex = index_;
  return S_OK;
}

HRESULT make(TypeInfo* info, ITypeInfo** out) {
  // A null info means the nothrow allocation failed. Otherwise the new object passes to the caller
  // without another AddRef here.
  if (info == nullptr) return E_OUTOFMEMORY;
  *out = info;
  return S_OK;
}

}  // namespace

HRESULT createTypeInfo(const InterfaceDesc& desc, ITypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // A standalone interface has no library. GetContainingTypeLib then answers E_NOTIMPL, and
  // interface parameters are described as VT_UNKNOWN or VT_DISPATCH.
  return make(new (std::nothrow) TypeInfo(&desc, nullptr, nullptr, nullptr, 0), out);
}

HRESULT createTypeInfo(const TypeLibDesc& libDesc, ITypeLib* lib, UINT index, ITypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const size_t interfaces = libDesc.interfaces.size();
  // Indices run over the interfaces first, then the coclasses. Example: with 2 interfaces and 1
  // coclass, index 1 is the second interface, index 2 is the coclass, and index 3 fails.
  if (index < interfaces) {
    return make(new (std::nothrow) TypeInfo(libDesc.interfaces[index], nullptr, &libDesc, lib, index), out);
  }
  // Here index >= interfaces, so the unsigned subtraction cannot wrap.
  if (index - interfaces < libDesc.coclasses.size()) {
    return make(new (std::nothrow)
                    TypeInfo(nullptr, &libDesc.coclasses[index - interfaces], &libDesc, lib, index),
                out);
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

}  // namespace veld::com
