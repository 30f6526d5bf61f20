// IUnknown for heap objects that expose one interface besides IUnknown: QueryInterface for the
// two, an atomic reference count, and deletion at zero. The derived class's destructor runs then;
// the interface's vtable prefix is unchanged (the virtual destructor's slots come after it).
#pragma once

#include <atomic>

#include "platform/com/unknown.h"

namespace veld::com {

template <class Interface>
class ComObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != iid_) return E_NOINTERFACE;
    *ppv = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  explicit ComObject(const IID& iid) : iid_(iid) {}
  virtual ~ComObject() = default;

 private:
  const IID& iid_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace veld::com
