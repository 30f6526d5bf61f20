// Type libraries: an ITypeLib over a static description (typelib_desc.h), and the registration
// of libraries in the registry so that they can be found again by identifier and version.
//
// registerTypeLib writes, under HKEY_CLASSES_ROOT (versions and locales in hex, as usual):
//   TypeLib\{libid}\<maj>.<min>             @= help string (or name)
//   TypeLib\{libid}\<maj>.<min>\FLAGS       @= "0"
//   TypeLib\{libid}\<maj>.<min>\HELPDIR     @= the module's folder
//   TypeLib\{libid}\<maj>.<min>\<lcid>\linux64  @= module path, plus "\<id>" when the resource id is not 1
//   Interface\{iid}                         @= interface name  (for each interface of the library)
//   Interface\{iid}\ProxyStubClsid32        @= the automation marshaler's CLSID
//   Interface\{iid}\TypeLib                 @= {libid}, "Version" = "<maj>.<min>"
// loadRegTypeLib finds the highest registered minor version >= the one asked for with the same
// major version, then the locale (exact, its primary language, 0, else any), loads the module
// and asks its VeldTypeLibResource export for the library, which it copies, so the ITypeLib holds
// no reference on the module (a module may keep its own type information cached until unloaded).
#pragma once

#include <string>

#include "platform/com/registry.h"
#include "platform/com/typelib_desc.h"

namespace veld::com {

// An ITypeLib serving desc, which must outlive it (static data of the caller or of a module the
// caller keeps loaded).
HRESULT createTypeLib(const TypeLibDesc& desc, ITypeLib** out);
// An ITypeLib over its own deep copy of desc.
HRESULT createTypeLibCopy(const TypeLibDesc& desc, ITypeLib** out);

// Results: S_OK, E_INVALIDARG for an empty path, the registry's REGDB_E_* codes.
HRESULT registerTypeLib(Registry& registry, const TypeLibDesc& desc, const std::string& modulePath,
                        UINT resourceId = 1);
// Removes the version's keys, the library key when no version is left, and the Interface keys
// that name this library and version. S_OK also when nothing was registered.
HRESULT unregisterTypeLib(Registry& registry, REFGUID libid, WORD major, WORD minor);
// TYPE_E_LIBNOTREGISTERED when no matching registration exists, TYPE_E_CANTLOADLIBRARY when the
// module cannot be loaded or does not serve the library, REGDB_E_READREGDB for an unreadable
// registry; E_POINTER for a null out pointer.
HRESULT loadRegTypeLib(Registry& registry, REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** out);

// The same against the registry the environment names (Registry::defaultPath()).
HRESULT registerTypeLib(const TypeLibDesc& desc, const std::string& modulePath, UINT resourceId = 1);
HRESULT unregisterTypeLib(REFGUID libid, WORD major, WORD minor);
HRESULT loadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** out);

// GetTypeInfoOfGuid on a library, for callers holding only the library's identity.
HRESULT getTypeInfoOfGuid(ITypeLib* lib, REFGUID guid, ITypeInfo** out);

}  // namespace veld::com
