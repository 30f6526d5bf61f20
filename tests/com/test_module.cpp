// A small in-process server for the loading tests: serves TestObject through a class factory, its
// type library through VeldTypeLibResource, and counts objects and locks for DllCanUnloadNow. The
// objects' type information is loaded from the registered library on first use and cached for the
// module's life, as a real server does.
#include <atomic>
#include <mutex>
#include <new>

#include "platform/com/typelib.h"
#include "test_library.h"

using namespace veld::com;
using namespace veld::com::test;

namespace {

std::atomic<int> locks{0};
std::mutex infoMutex;
ComPtr<ITypeInfo> cachedInfo;  // released when the module is unloaded

HRESULT objectTypeInfo(ITypeInfo** out) {
  std::lock_guard<std::mutex> lock(infoMutex);
  if (!cachedInfo) {
    ComPtr<ITypeLib> lib;
    HRESULT hr = loadRegTypeLib(LIBID_TestLib, 1, 0, 0, lib.out());
    if (SUCCEEDED(hr)) hr = lib->GetTypeInfoOfGuid(IID_ITestObject, cachedInfo.out());
    if (FAILED(hr)) return hr;
  }
  *out = cachedInfo.get();
  return S_OK;
}

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return 2; }  // static object: lives as long as the module
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    ITypeInfo* info = nullptr;
    HRESULT hr = objectTypeInfo(&info);
    if (FAILED(hr)) return hr;
    TestObject* object = new (std::nothrow) TestObject(info);
    if (object == nullptr) return E_OUTOFMEMORY;
    hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    locks += lock ? 1 : -1;
    return S_OK;
  }
};

Factory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_TestObject) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return liveTestObjects == 0 && locks == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) const TypeLibDesc* VeldTypeLibResource(UINT id) {
  return id == 1 ? &kTestLibrary : nullptr;
}
