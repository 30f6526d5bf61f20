// Finding the module that belongs to the program, and the process's own registry used when the
// class is not registered: the converter is then created and called exactly as through the
// user's registry (its type library included), and nothing outside a temporary folder changes.
#include "tools/veld-j2cb/activation.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "platform/com/com_types.h"

namespace veld::j2cb {

namespace fs = std::filesystem;

namespace {

// The temporary folder of the private registry, removed at exit.
struct PrivateFolder {
  ~PrivateFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  std::string path;
};

PrivateFolder privateFolder;

}  // namespace

std::string DefaultModule() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return VELD_J2CB_MODULE_PATH;
  const fs::path installed = (program.parent_path() / VELD_J2CB_INSTALLED_MODULE).lexically_normal();
  if (fs::exists(installed, ec)) return installed.string();
  if (fs::equivalent(program.parent_path(), VELD_J2CB_BUILD_TOOLS_DIR, ec)) return VELD_J2CB_MODULE_PATH;
  return installed.string();
}

bool UsePrivateRegistry(const std::string& module, std::string* why) {
  const char* tmp = ::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/veld-j2cb-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    *why = "cannot make a temporary folder for the registry in " + folder.substr(0, folder.rfind('/'));
    return false;
  }
  privateFolder.path = folder;
  ::setenv("VELD_REGISTRY", (folder + "/registry.txt").c_str(), 1);
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    *why = std::string("cannot load ") + ::dlerror();
    return false;
  }
  auto entry = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllRegisterServer"));
  const HRESULT hr = entry != nullptr ? entry() : CO_E_ERRORINDLL;
  ::dlclose(handle);
  if (FAILED(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
    *why = module + " cannot be registered in the program's own registry (" + code + ")";
    return false;
  }
  return true;
}

}  // namespace veld::j2cb
