// The module's lock count, its critical section with the class object and type information it
// caches, their release at unload, and the module path found from the loader's mappings.
#include "conversion/com_module/module.h"

#include <dlfcn.h>

#include <atomic>
#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>

#include "conversion/com_module/class_factory.h"
#include "conversion/com_module/interfaces.h"
#include "conversion/com_module/type_library.h"
#include "platform/com/typelib.h"

namespace veld::conversion::com {

namespace {

// Lives as long as the module: its destructor runs when the module is unloaded and releases what
// the module cached.
struct ModuleState {
  std::atomic<LONG> locks{0};
  std::atomic<LONG> serverLocks{0};  // the part of `locks` that LockServer added
  std::mutex mutex;
  IClassFactory* classObject = nullptr;
  ITypeInfo* typeInfo = nullptr;

  ~ModuleState() {
    if (classObject != nullptr) classObject->Release();
    if (typeInfo != nullptr) typeInfo->Release();
  }
};

ModuleState state;

// The file of the mapping that holds addr, from /proc/self/maps ("start-end perms offset dev inode
// path"); empty when none does.
std::string MappedFile(const void* addr) {
  std::ifstream maps("/proc/self/maps");
  const auto where = reinterpret_cast<uintptr_t>(addr);
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode;
    fields >> range >> perms >> offset >> device >> inode;
    uintptr_t start = 0, end = 0;
    const size_t dash = range.find('-');
    if (dash == std::string::npos ||
        std::from_chars(range.data(), range.data() + dash, start, 16).ec != std::errc() ||
        std::from_chars(range.data() + dash + 1, range.data() + range.size(), end, 16).ec != std::errc() ||
        where < start || where >= end)
      continue;
    std::string path;
    std::getline(fields >> std::ws, path);
    return path.empty() || path[0] != '/' ? std::string() : path;
  }
  return {};
}

}  // namespace

void LockModule() { state.locks.fetch_add(1); }
void UnlockModule() { state.locks.fetch_sub(1); }
LONG ModuleLockCount() { return state.locks.load(); }

void LockServer(bool lock) {
  if (lock) {
    state.serverLocks.fetch_add(1);
    LockModule();
    return;
  }
  LONG held = state.serverLocks.load();
  while (held > 0) {
    if (state.serverLocks.compare_exchange_weak(held, held - 1)) {
      UnlockModule();
      return;
    }
  }
}

HRESULT CachedClassObject(IClassFactory** factory) {
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.classObject == nullptr) {
    state.classObject = NewClassFactory();
    if (state.classObject == nullptr) return E_OUTOFMEMORY;
  }
  *factory = state.classObject;
  return S_OK;
}

HRESULT CachedTypeInfo(ITypeInfo** info) {
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.typeInfo == nullptr) {
    veld::com::ComPtr<ITypeLib> lib;
    HRESULT hr = veld::com::loadRegTypeLib(LIBID_VELD_J2CBLib, kTypeLibrary.majorVersion,
                                           kTypeLibrary.minorVersion, 0, lib.out());
    if (SUCCEEDED(hr)) hr = lib->GetTypeInfoOfGuid(IID_IConvertJ2CB, &state.typeInfo);
    if (FAILED(hr)) return hr;
  }
  *info = state.typeInfo;
  return S_OK;
}

std::string ModulePath() {
  // The loader keeps the name the module was opened by, which may be relative to a working
  // directory that has changed since; the kernel's mapping names the file absolutely.
  Dl_info dl{};
  const void* self = reinterpret_cast<const void*>(&ModulePath);
  if (::dladdr(self, &dl) != 0 && dl.dli_fname != nullptr && dl.dli_fname[0] == '/') return dl.dli_fname;
  return MappedFile(self);
}

}  // namespace veld::conversion::com
