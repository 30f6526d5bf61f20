// The class object: its identity, its reference count tied to the module lock, and the creation
// of objects with the aggregation rules.
#include "conversion/com_module/class_factory.h"

#include <new>

#include "conversion/com_module/convert_object.h"
#include "conversion/com_module/module.h"
#include "platform/com/com_object.h"

namespace veld::conversion::com {

namespace {

class ClassFactory final : public veld::com::ComObject<IClassFactory> {
 public:
  ClassFactory() : ComObject(IID_IClassFactory) {}

  ULONG AddRef() override {
    const ULONG refs = ComObject::AddRef();
    if (refs == 2) LockModule();
    return refs;
  }
  ULONG Release() override {
    const ULONG refs = ComObject::Release();  // deletes the object at 0
    if (refs == 1) UnlockModule();
    return refs;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // An outer object must hold the inner object's own IUnknown, nothing else.
    if (outer != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    return CConvertJ2CB::Create(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    com::LockServer(lock != 0);
    return S_OK;
  }
};

}  // namespace

IClassFactory* NewClassFactory() { return new (std::nothrow) ClassFactory; }

}  // namespace veld::conversion::com
