// Creating the converter through the registry (or, when the class is not registered there, from
// the module that belongs to the program), the late-bound Convert, and registration through the
// module's exports, with readable failures.
#include "tools/veld-j2cb/com_host.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "platform/com/client.h"
#include "platform/com/registry.h"
#include "tools/veld-j2cb/activation.h"
#include "tools/veld-j2cb/text.h"

namespace veld::j2cb {

namespace {

// Formats the code as eight hex digits; an HRESULT of -1 shows as 0xFFFFFFFF.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", unsigned(hr));
  return text;
}

// Shown in messages; an empty default path is replaced by an explanation.
std::string RegistryName() {
  const std::string path = veld::com::Registry::defaultPath();
  return path.empty() ? "the registry (neither VELD_REGISTRY nor HOME names one)" : path;
}

// Codes not listed give "failure"; every message prints the hex code beside this text.
std::string Reason(HRESULT hr) {
  switch (hr) {
    case REGDB_E_READREGDB:
      return "the registry file cannot be read or is damaged";
    case REGDB_E_WRITEREGDB:
      return "the registry file cannot be written";
    case CO_E_CLASSSTRING:
    case REGDB_E_CLASSNOTREG:
      return "VELD_J2CB.ConvertJ2CB is not registered (veld-j2cb register registers it)";
    case CO_E_DLLNOTFOUND:
    case CO_E_ERRORINDLL:
      return "the registered module cannot be used: " + veld::com::lastLoadError();
    default:
      return "failure";
  }
}

// Also true when no registry path exists at all, so a user without VELD_REGISTRY or HOME still
// gets the private-registry fallback.
bool NotRegistered(HRESULT hr) {
  return hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG || veld::com::Registry::defaultPath().empty();
}

// Resolves the ProgID to a CLSID, then creates the instance. If the lookup fails, creation is
// skipped and the lookup's code is returned.
HRESULT Create(veld::com::ComPtr<IConvertJ2CB>* converter) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(kProgIdConvertJ2CB, &clsid);
  if (SUCCEEDED(hr)) hr = veld::com::createInstance(clsid, nullptr, IID_IConvertJ2CB, converter->outVoid());
  return hr;
}

}  // namespace

bool CreateConverter(veld::com::ComPtr<IConvertJ2CB>* converter) {
  HRESULT hr = Create(converter);
  if (SUCCEEDED(hr)) return true;
  // The name is taken before UsePrivateRegistry repoints VELD_REGISTRY, so the messages below name
  // the user's registry, not the temporary one.
  const std::string registry = RegistryName();
  if (NotRegistered(hr)) {
    // Activation without registration: the module that belongs to this program, registered in a
    // registry of this process only.
    const std::string module = DefaultModule();
    std::string why;
    if (!UsePrivateRegistry(module, &why)) {
      std::fprintf(stderr, "veld-j2cb: %s: VELD_J2CB.ConvertJ2CB is not registered there, and %s\n",
                   registry.c_str(), why.c_str());
      return false;
    }
    std::fprintf(stderr, "veld-j2cb: VELD_J2CB.ConvertJ2CB is not registered in %s; using %s\n",
                 registry.c_str(), module.c_str());
    // The second attempt resolves the class through the private registry just set up.
    hr = Create(converter);
    if (SUCCEEDED(hr)) return true;
  }
  // Reached when the first failure was not "not registered", or when the second attempt also
  // failed.
  std::fprintf(stderr, "veld-j2cb: cannot create VELD_J2CB.ConvertJ2CB from %s: %s (%s)\n", registry.c_str(),
               Reason(hr).c_str(), Hex(hr).c_str());
  return false;
}

// Calls Convert late-bound with no arguments. When the converter raises an exception, its scode
// replaces DISP_E_EXCEPTION and its description is returned in UTF-8.
HRESULT ConvertWithDescription(IConvertJ2CB* converter, std::string* description) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXCEPINFO error{};
  HRESULT hr =
      converter->Invoke(DISPID_Convert, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &error, nullptr);
  if (hr == DISP_E_EXCEPTION) {
    hr = error.scode;
    if (!veld::com::bstrToUtf8(error.bstrDescription, description)) description->clear();
  }
  // EXCEPINFO starts zeroed, so these strings are null whenever Invoke did not fill them.
  SysFreeString(error.bstrSource);
  SysFreeString(error.bstrDescription);
  SysFreeString(error.bstrHelpFile);
  return hr;
}

veld::com::Bstr DirectoryText(const std::string& dir) { return veld::com::Bstr(WideFromArgument(dir)); }

int RunRegister(const std::string& module, bool registering) {
  const char* verb = registering ? "register" : "unregister";
  std::error_code ec;
  // The absolute path contains a slash, so dlopen loads that very file instead of searching the
  // library path for a bare name.
  const std::string path = std::filesystem::absolute(module, ec).lexically_normal().string();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "veld-j2cb: cannot load %s: %s\n", path.c_str(), ::dlerror());
    return 1;
  }
  const char* name = registering ? "DllRegisterServer" : "DllUnregisterServer";
  auto entry = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, name));
  // A missing export is treated as CO_E_ERRORINDLL, and the message below then says so instead of
  // giving Reason's text.
  const HRESULT hr = entry != nullptr ? entry() : CO_E_ERRORINDLL;
  ::dlclose(handle);
  if (FAILED(hr)) {
    std::fprintf(stderr, "veld-j2cb: cannot %s %s in %s: %s (%s)\n", verb, path.c_str(),
                 RegistryName().c_str(), entry != nullptr ? Reason(hr).c_str() : "it has no such export",
                 Hex(hr).c_str());
    return 1;
  }
  // verb + "ed" gives "registered" or "unregistered".
  std::printf("%sed %s in %s\n", verb, path.c_str(), RegistryName().c_str());
  return 0;
}

}  // namespace veld::j2cb
