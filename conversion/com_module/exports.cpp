// The module's exports: the four classic ones of an in-process server, and the two through which
// its resources are read (the type library, and the registration scripts and string table).
// Nothing else is visible outside the module.
#include <string>

#include "conversion/com_module/interfaces.h"
#include "conversion/com_module/module.h"
#include "conversion/com_module/resources.h"
#include "conversion/com_module/type_library.h"
#include "platform/com/registrar.h"
#include "platform/com/typelib.h"

#define VELD_EXPORT extern "C" __attribute__((visibility("default")))

using namespace veld::conversion::com;

namespace {

// Applies script 102 in the given mode with %MODULE% the module's full path, then registers or
// unregisters the type library. The first failure is returned.
HRESULT Register(bool registering) {
  try {
    const std::string path = ModulePath();
    if (path.empty()) return E_UNEXPECTED;
    veld::com::Registry registry;
    veld::com::Registrar registrar(registry);
    registrar.addReplacement("MODULE", path);
    registrar.addReplacement("APPID", "");
    const std::string_view script = RegistryScript(kConvertJ2CBScriptId);
    if (registering) {
      HRESULT hr = registrar.registerScript(script);
      if (SUCCEEDED(hr)) hr = veld::com::registerTypeLib(registry, kTypeLibrary, path, kTypeLibResourceId);
      return hr;
    }
    HRESULT hr = registrar.unregisterScript(script);
    const HRESULT lib = veld::com::unregisterTypeLib(registry, kTypeLibrary.libid, kTypeLibrary.majorVersion,
                                                     kTypeLibrary.minorVersion);
    return FAILED(hr) ? hr : lib;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace

VELD_EXPORT HRESULT DllRegisterServer() { return Register(true); }

VELD_EXPORT HRESULT DllUnregisterServer() { return Register(false); }

VELD_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_ConvertJ2CB) return CLASS_E_CLASSNOTAVAILABLE;
  IClassFactory* factory = nullptr;
  const HRESULT hr = CachedClassObject(&factory);
  return FAILED(hr) ? hr : factory->QueryInterface(riid, ppv);
}

VELD_EXPORT HRESULT DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

VELD_EXPORT const veld::com::TypeLibDesc* VeldTypeLibResource(UINT id) {
  return id == kTypeLibResourceId ? &kTypeLibrary : nullptr;
}

// A resource of the module by type and id, as hosts read resources of a module file: "REGISTRY"
// gives a registration script (UTF-8 text), "STRING" a string table entry (UTF-16). *bytes
// receives its size when bytes is not null; null when there is no such resource.
VELD_EXPORT const void* VeldModuleResource(const char* type, UINT id, UINT* bytes) {
  const std::string_view kind = type != nullptr ? type : "";
  const void* data = nullptr;
  size_t size = 0;
  if (kind == "REGISTRY") {
    const std::string_view script = RegistryScript(id);
    data = script.empty() ? nullptr : script.data();
    size = script.size();
  } else if (kind == "STRING") {
    const std::u16string_view text = StringResource(id);
    data = text.empty() ? nullptr : text.data();
    size = text.size() * sizeof(char16_t);
  }
  if (bytes != nullptr) *bytes = data != nullptr ? static_cast<UINT>(size) : 0;
  return data;
}
