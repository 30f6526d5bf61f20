// The ITypeLib object over a static library description, either borrowed from the caller or a
// copy that the object owns (for libraries read out of a module that may be unloaded).
#include "platform/com/typelib.h"

#include <memory>
#include <new>

#include "platform/com/com_object.h"
#include "platform/com/typeinfo.h"
#include "platform/com/typelib_copy.h"
#include "platform/com/utf.h"

namespace veld::com {

namespace {

// Serves a TypeLibDesc that is either borrowed, with copy_ null, or owned through copy_. Each
// TypeInfo it creates holds a reference on this library.
class TypeLib final : public ComObject<ITypeLib> {
 public:
  explicit TypeLib(const TypeLibDesc& desc) : ComObject(IID_ITypeLib), desc_(desc) {}
  // copy_ is declared before desc_, so it is initialized first and desc_ can refer into the copy.
  // Reordering the fields would read copy_ after it was moved from.
  explicit TypeLib(std::unique_ptr<TypeLibCopy> copy)
      : ComObject(IID_ITypeLib), copy_(std::move(copy)), desc_(copy_->desc()) {}

  UINT GetTypeInfoCount() override {
    return static_cast<UINT>(desc_.interfaces.size() + desc_.coclasses.size());
  }
  HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override {
    if (ppTInfo == nullptr) return E_INVALIDARG;
    // Passing this lets the new type information hold the library. The index range is checked in
    // createTypeInfo.
    return createTypeInfo(desc_, this, index, ppTInfo);
  }
  HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) override {
    if (pTKind == nullptr) return E_INVALIDARG;
    // The index space matches createTypeInfo: interfaces first, then coclasses.
    if (index < desc_.interfaces.size()) {
      *pTKind = desc_.interfaces[index]->dispatchBased ? TKIND_DISPATCH : TKIND_INTERFACE;
      return S_OK;
    }
    if (index < GetTypeInfoCount()) return *pTKind = TKIND_COCLASS, S_OK;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTInfo) override {
    if (ppTInfo == nullptr) return E_INVALIDARG;
    *ppTInfo = nullptr;
    // Interfaces are searched before coclasses, and the first matching GUID wins.
    for (UINT i = 0; i < desc_.interfaces.size(); ++i) {
      if (desc_.interfaces[i]->iid == guid) return GetTypeInfo(i, ppTInfo);
    }
    for (UINT i = 0; i < desc_.coclasses.size(); ++i) {
      if (desc_.coclasses[i].clsid == guid)
        return GetTypeInfo(static_cast<UINT>(desc_.interfaces.size()) + i, ppTInfo);
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) override {
    if (ppTLibAttr == nullptr) return E_INVALIDARG;
    // The platform kind is fixed to SYS_WIN64 and the library flags to 0.
    TLIBATTR* a = new (std::nothrow)
        TLIBATTR{desc_.libid, desc_.lcid, SYS_WIN64, desc_.majorVersion, desc_.minorVersion, 0};
    if (a == nullptr) return E_OUTOFMEMORY;
    *ppTLibAttr = a;
    return S_OK;
  }
  HRESULT GetTypeComp(void**) override { return E_NOTIMPL; }
  HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                           BSTR* pBstrHelpFile) override {
    // Index -1 asks about the library itself.
    if (index == -1) {
      if (pBstrName != nullptr) *pBstrName = SysAllocString(desc_.name);
      if (pBstrDocString != nullptr) *pBstrDocString = SysAllocString(desc_.help);
      if (pdwHelpContext != nullptr) *pdwHelpContext = 0;
      if (pBstrHelpFile != nullptr) *pBstrHelpFile = nullptr;
      return S_OK;
    }
    if (index < 0) return TYPE_E_ELEMENTNOTFOUND;
    ComPtr<ITypeInfo> info;
    // Any other entry answers with its own name and help through its type information.
    HRESULT hr = GetTypeInfo(static_cast<UINT>(index), info.out());
    if (FAILED(hr)) return hr;
    return info->GetDocumentation(MEMBERID_NIL, pBstrName, pBstrDocString, pdwHelpContext, pBstrHelpFile);
  }
  HRESULT IsName(LPOLESTR szNameBuf, ULONG, BOOL* pfName) override {
    if (szNameBuf == nullptr || pfName == nullptr) return E_INVALIDARG;
    // Comparison folds ASCII case. Library, interface, member and coclass names are checked, but
    // parameter names are not. The matched name is not written back into szNameBuf.
    std::u16string wanted = foldAscii(std::u16string_view(szNameBuf));
    auto same = [&](const char16_t* name) {
      return name != nullptr && foldAscii(std::u16string_view(name)) == wanted;
    };
    bool found = same(desc_.name);
    for (const InterfaceDesc* i : desc_.interfaces) {
      found = found || same(i->name);
      for (const MemberDesc& m : i->members) found = found || same(m.name);
    }
    for (const CoclassDesc& c : desc_.coclasses) found = found || same(c.name);
    *pfName = found ? 1 : 0;
    return S_OK;
  }
  HRESULT FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override { return E_NOTIMPL; }
  void ReleaseTLibAttr(TLIBATTR* pTLibAttr) override { delete pTLibAttr; }

 private:
  std::unique_ptr<TypeLibCopy> copy_;
  const TypeLibDesc& desc_;
};

}  // namespace

HRESULT createTypeLib(const TypeLibDesc& desc, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = new (std::nothrow) TypeLib(desc);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT createTypeLibCopy(const TypeLibDesc& desc, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  std::unique_ptr<TypeLibCopy> copy(new (std::nothrow) TypeLibCopy(desc));
  // If the TypeLib cannot be allocated, the copy is still freed through its unique_ptr.
  if (copy == nullptr) return E_OUTOFMEMORY;
  *out = new (std::nothrow) TypeLib(std::move(copy));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT getTypeInfoOfGuid(ITypeLib* lib, REFGUID guid, ITypeInfo** out) {
  // Both pointers are required. The rest is the library's own GetTypeInfoOfGuid.
  if (lib == nullptr || out == nullptr) return E_POINTER;
  return lib->GetTypeInfoOfGuid(guid, out);
}

}  // namespace veld::com
