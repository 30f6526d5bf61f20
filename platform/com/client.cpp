// Host-side helpers: registry look-ups of ProgIDs and classes, and the cache of loaded server
// modules with class-object retrieval, instance creation and unloading.
#include "platform/com/client.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/com/registry.h"
#include "platform/com/utf.h"

namespace veld::com {

namespace {

// Each thread keeps its own message, so lastLoadError reports the last failure on the calling
// thread, and another thread's load cannot overwrite it.
thread_local std::string loadError;

struct ModuleCache {
  std::mutex mutex;
  // A path's entry holds a null handle only briefly inside entryPoint, and a failed dlopen erases
  // it, so a later call for the same path tries the load again.
  std::map<std::string, void*> handles;  // module path -> dlopen handle
};

ModuleCache& cache() {
  static ModuleCache* modules = new ModuleCache;  // never destroyed: modules may outlive statics
  return *modules;
}

// Maps a missing InprocServer32 key to REGDB_E_CLASSNOTREG and passes other registry failures
// through. An empty path is reported as an unloadable module, not as an unregistered class.
HRESULT modulePath(REFCLSID clsid, std::string* path) {
  Registry registry;
  HRESULT hr = registry.getValue("CLSID\\" + formatGuid(clsid) + "\\InprocServer32", "", path);
  if (hr == REGDB_E_KEYMISSING) return REGDB_E_CLASSNOTREG;
  if (FAILED(hr)) return hr;
  if (path->empty()) {
    loadError = "InprocServer32 of " + formatGuid(clsid) + " is empty";
    return CO_E_DLLNOTFOUND;
  }
  return S_OK;
}

// The DllGetClassObject of the module at path, loading it into the cache when needed.
HRESULT entryPoint(const std::string& path, DllGetClassObjectFn* fn) {
  ModuleCache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  // operator[] inserts a null handle for a path not seen before, which marks the module as not yet
  // loaded.
  void*& handle = c.handles[path];
  if (handle == nullptr) {
    handle = ::dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      // dlerror can return null, so the fallback names the path instead.
      loadError = why ? why : path + ": cannot be loaded";
      c.handles.erase(path);
      return CO_E_DLLNOTFOUND;
    }
  }
  *fn = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  // The export is looked up again on every call. The handle stays cached even when the export is
  // missing.
  if (*fn == nullptr) {
    loadError = path + ": no DllGetClassObject export";
    return CO_E_ERRORINDLL;
  }
  return S_OK;
}

// Registry errors pass through unchanged, including REGDB_E_KEYMISSING, which CLSIDFromProgID uses
// to decide whether to try CurVer. Text that does not parse becomes CO_E_CLASSSTRING.
HRESULT readClsid(Registry& registry, const std::string& progId, CLSID* clsid) {
  std::string text;
  HRESULT hr = registry.getValue(progId + "\\CLSID", "", &text);
  if (FAILED(hr)) return hr;
  return parseGuid(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

}  // namespace

// Each step runs only while the previous one succeeded. A module that reports success but leaves
// *ppv null gets CO_E_ERRORINDLL.
HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  std::string path;
  HRESULT hr = modulePath(clsid, &path);
  DllGetClassObjectFn fn = nullptr;
  if (SUCCEEDED(hr)) hr = entryPoint(path, &fn);
  if (SUCCEEDED(hr)) hr = fn(clsid, iid, ppv);
  if (SUCCEEDED(hr) && *ppv == nullptr) {
    loadError = path + ": DllGetClassObject succeeded without an object";
    hr = CO_E_ERRORINDLL;
  }
  return hr;
}

HRESULT createInstance(REFCLSID clsid, IUnknown* outer, REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // An aggregated object may only be asked for IUnknown, so any other iid with an outer is refused
  // before any module is loaded.
  if (outer != nullptr && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  ComPtr<IClassFactory> factory;
  HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.outVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(outer, iid, ppv);
}

HRESULT canUnloadNow() {
  ModuleCache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  // erase returns the next iterator, which keeps the walk valid while entries are removed.
  for (auto it = c.handles.begin(); it != c.handles.end();) {
    auto fn = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(it->second, "DllCanUnloadNow"));
    // A module without a DllCanUnloadNow export is never unloaded.
    if (fn != nullptr && fn() == S_OK) {
      ::dlclose(it->second);
      it = c.handles.erase(it);
    } else {
      ++it;
    }
  }
  return c.handles.empty() ? S_OK : S_FALSE;
}

const std::string& lastLoadError() { return loadError; }

}  // namespace veld::com

// Task memory is plain malloc and free, so strings from ProgIDFromCLSID must be freed with
// CoTaskMemFree or free.
void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes); }
void CoTaskMemFree(void* p) { std::free(p); }

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  using namespace veld::com;
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  std::string name;
  // A backslash would make the name address a different registry key, so it is rejected like an
  // empty or non-UTF-16 name.
  if (!utf16ToUtf8(progId, &name) || name.empty() || name.find('\\') != std::string::npos)
    return CO_E_CLASSSTRING;
  Registry registry;
  HRESULT hr = readClsid(registry, name, clsid);
  // CurVer is followed once, and only when the ProgID lacks its own CLSID key. A CurVer that names
  // the ProgID itself or contains a backslash is ignored.
  if (hr == REGDB_E_KEYMISSING) {
    std::string current;
    if (SUCCEEDED(registry.getValue(name + "\\CurVer", "", &current)) && !current.empty() &&
        current.find('\\') == std::string::npos && !equalsNoCase(current, name)) {
      hr = readClsid(registry, current, clsid);
    }
  }
  // A key still missing, for example when CurVer names an unregistered ProgID, is reported as a
  // bad class string.
  return hr == REGDB_E_KEYMISSING ? CO_E_CLASSSTRING : hr;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  using namespace veld::com;
  if (progId == nullptr) return E_INVALIDARG;
  *progId = nullptr;
  Registry registry;
  std::string name;
  HRESULT hr = registry.getValue("CLSID\\" + formatGuid(clsid) + "\\ProgID", "", &name);
  if (hr == REGDB_E_KEYMISSING) return REGDB_E_CLASSNOTREG;
  if (FAILED(hr)) return hr;
  std::u16string wide;
  // A stored ProgID that is not valid UTF-8 counts as a registry read failure.
  if (!utf8ToUtf16(name, &wide)) return REGDB_E_READREGDB;
  // The count includes the NUL: "A.B" needs 4 units, which is 8 bytes.
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
  *progId = out;
  return S_OK;
}
