// Client-side helpers for hosts of in-process servers: ProgID <-> CLSID look-ups in the registry,
// and loading a server module named by CLSID\{clsid}\InprocServer32 (dlopen, RTLD_NOW) to get its
// class object or a new instance. Loaded modules stay in a process-wide cache until canUnloadNow
// finds that they allow unloading. There are no apartments here: a threading model registered
// with the class is not consulted, and objects are called on whichever thread the host uses.
//
// Results: REGDB_E_CLASSNOTREG (no InprocServer32 for the class), CO_E_DLLNOTFOUND (the module
// cannot be loaded; lastLoadError() has the loader's message), CO_E_ERRORINDLL (no
// DllGetClassObject export, or it misbehaved), REGDB_E_READREGDB, E_POINTER for a null out
// pointer, and whatever the module's DllGetClassObject and CreateInstance return.
// Thread-safe; a module's DllCanUnloadNow must not call back into these helpers.
#pragma once

#include <cstddef>
#include <string>

#include "platform/com/unknown.h"

// Task memory, as used for strings the helpers hand out.
void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* p);

// Reads ProgID\CLSID (following ProgID\CurVer once when the ProgID has no CLSID key of its own).
// CO_E_CLASSSTRING when the ProgID is not registered or its CLSID text is malformed.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// Reads CLSID\{clsid}\ProgID into a string the caller frees with CoTaskMemFree;
// REGDB_E_CLASSNOTREG when absent.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

namespace veld::com {

HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** ppv);
// The class object's CreateInstance through IClassFactory; the factory is released afterwards.
HRESULT createInstance(REFCLSID clsid, IUnknown* outer, REFIID iid, void** ppv);
// Asks every cached module's DllCanUnloadNow and unloads those answering S_OK. S_OK when no
// module is left loaded, S_FALSE otherwise.
HRESULT canUnloadNow();
// The loader's message for the last CO_E_DLLNOTFOUND / CO_E_ERRORINDLL on this thread.
const std::string& lastLoadError();

}  // namespace veld::com
