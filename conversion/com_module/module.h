// The module's state: its lock count (objects alive, LockServer locks, clients holding the class
// object), its critical section, the cached class object, the cached type information of
// IConvertJ2CB, and the module's own path. Everything is released when the module is unloaded.
//
// Threads: the lock count is atomic and the caches are filled under the module's lock, so
// DllGetClassObject and DllCanUnloadNow may be called on any thread.
#pragma once

#include <string>

#include "platform/com/dispatch.h"

namespace veld::conversion::com {

void LockModule();
void UnlockModule();
LONG ModuleLockCount();
// IClassFactory::LockServer: a lock adds to the count; an unlock takes away one lock that
// LockServer added, and is ignored when there is none (a host's unmatched unlock must not let the
// module unload under a live object).
void LockServer(bool lock);

// The class object of ConvertJ2CB, created on the first call and kept until the module is
// unloaded; the pointer is borrowed (no reference is added). E_OUTOFMEMORY when it cannot be made.
HRESULT CachedClassObject(IClassFactory** factory);

// IConvertJ2CB's type information from the registered type library, loaded on the first call
// that succeeds and kept until the module is unloaded; the pointer is borrowed. The type library's
// loading failure (TYPE_E_LIBNOTREGISTERED, ...) while nothing is cached.
HRESULT CachedTypeInfo(ITypeInfo** info);

// The full path of the module file, as the loader mapped it; empty when it cannot be found.
std::string ModulePath();

}  // namespace veld::conversion::com
