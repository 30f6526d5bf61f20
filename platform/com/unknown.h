// IUnknown and IClassFactory with the platform's binary layout: each interface is an abstract class
// of pure virtual methods only (no virtual destructor), so under the Itanium C++ ABI its vtable is
// an array of plain function pointers in declaration order, `this` passed as the first argument.
//
// Vtable slots (index into the array the object's first word points to):
//   IUnknown:      0 QueryInterface(this, const IID*, void**)  1 AddRef(this) -> u32
//                  2 Release(this) -> u32
//   IClassFactory: 3 CreateInstance(this, IUnknown* outer, const IID*, void**)
//                  4 LockServer(this, int32 lock)
// Every method returns an HRESULT (int32) unless noted.
#pragma once

#include "platform/com/com_types.h"

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// The two module exports a host looks up by name after loading an in-process server.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);
using DllCanUnloadNowFn = HRESULT (*)();

namespace veld::com {

// Holds one reference on an interface and releases it on destruction.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Slot for an out parameter (releases what was held).
  T** out() {
    reset();
    return &p_;
  }
  void** outVoid() { return reinterpret_cast<void**>(out()); }
  void reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace veld::com
