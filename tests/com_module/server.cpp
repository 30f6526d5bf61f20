// Loading the module, registering it in a scratch registry, catalogs from the generator, and the
// host-side test objects.
#include "server.h"

#include <dlfcn.h>

#include <filesystem>

#include "tools/veld-mkcatalog/jet_writer.h"
#include "tools/veld-mkcatalog/random_catalog.h"

namespace veld::conversion::com::test {

namespace {

// Looks up one export of an already opened module. A missing symbol records a non-fatal test
// failure that names it, and the null pointer is still returned cast to Fn, so the caller gets a
// null function pointer.
template <typename Fn>
Fn Export(void* module, const char* name) {
  void* symbol = ::dlsym(module, name);
  EXPECT_NE(symbol, nullptr) << name;
  return reinterpret_cast<Fn>(symbol);
}

// RTLD_NOW resolves every undefined symbol at open time, so a missing dependency fails here rather
// than at a first call. When the module cannot be opened, the program aborts after reporting
// dlerror(), since no test can run without it. The handle is never closed, which keeps the module
// loaded for the rest of the process.
Server Load() {
  Server s{};
  s.path = VELD_J2CB_MODULE;
  void* module = ::dlopen(s.path.c_str(), RTLD_NOW);
  if (module == nullptr) {
    ADD_FAILURE() << ::dlerror();
    std::abort();
  }
  s.getClassObject = Export<DllGetClassObjectFn>(module, "DllGetClassObject");
  s.canUnloadNow = Export<DllCanUnloadNowFn>(module, "DllCanUnloadNow");
  s.registerServer = Export<DllRegisterServerFn>(module, "DllRegisterServer");
  s.unregisterServer = Export<DllUnregisterServerFn>(module, "DllUnregisterServer");
  s.typeLibResource = Export<veld::com::TypeLibResourceFn>(module, "VeldTypeLibResource");
  s.moduleResource = Export<decltype(s.moduleResource)>(module, "VeldModuleResource");
  return s;
}

}  // namespace

// The function-local static is initialised once, on the first call, and C++ makes that
// initialisation thread-safe; every later call returns the same loaded exports.
const Server& server() {
  static const Server loaded = Load();
  return loaded;
}

// The copy sits in the fresh scratch folder, so copy_file finds no existing target. Because it is
// a separate file, the loader maps it apart from the module server() holds. The working directory
// is process-wide, so it is changed only around the dlopen of "./libVELD_J2CB.so" and restored
// before anything else runs.
ModuleCopy::ModuleCopy() {
  const std::filesystem::path file = std::filesystem::path(dir_.path()) / "libVELD_J2CB.so";
  std::filesystem::copy_file(server().path, file);
  path_ = std::filesystem::canonical(file).string();
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  handle_ = ::dlopen("./libVELD_J2CB.so", RTLD_NOW | RTLD_LOCAL);
  std::filesystem::current_path(before);
  EXPECT_NE(handle_, nullptr) << ::dlerror();
}

// Unloads only a copy that actually opened; a failed open leaves handle_ null.
ModuleCopy::~ModuleCopy() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

// With no handle, the lookup is skipped, and the test failure is still recorded for the name.
void* ModuleCopy::Symbol(const char* name) const {
  void* symbol = handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
  EXPECT_NE(symbol, nullptr) << name;
  return symbol;
}

// The member temp is constructed before this body runs, so registration writes into the scratch
// registry. In the destructor, the body runs before temp is destroyed, so unregistration still
// sees the same registry.
Registered::Registered() { EXPECT_EQ(server().registerServer(), S_OK); }

Registered::~Registered() { EXPECT_EQ(server().unregisterServer(), S_OK); }

// When getting the class object fails, that HRESULT is returned and *object is left untouched.
// Otherwise, the result of CreateInstance is returned, and the factory reference is released when
// it goes out of scope.
HRESULT NewObject(ComPtr<IConvertJ2CB>* object) {
  ComPtr<IClassFactory> factory;
  const HRESULT hr = server().getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, factory.outVoid());
  return FAILED(hr) ? hr : factory->CreateInstance(nullptr, IID_IConvertJ2CB, object->outVoid());
}

// failing turns on duplicatePaths in the generator; the password and creation date match
// WriteRandomCatalog in the conversion fixture.
void WriteCatalog(const std::string& dir, size_t images, bool failing) {
  veld::mkcatalog::RandomOptions options;
  options.images = images;
  options.duplicatePaths = failing;
  veld::mkcatalog::WriteOptions write;
  write.password = u"Tq4mWz8Rn";
  write.creationDate = 39000.25;
  veld::mkcatalog::WriteJetDatabase(dir + "/ImageCatalog.mdb", veld::mkcatalog::RandomCatalog(options),
                                    write);
}

veld::com::Bstr Text(const std::string& utf8) {
  return veld::com::Bstr::attach(veld::com::allocBstrUtf8(utf8));
}

// IUnknown and ICallback are both answered with the same ICallback pointer. *ppv is cleared first,
// so every failure leaves it null.
HRESULT RecordingCallback::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_ICallback) return E_NOINTERFACE;
  *ppv = static_cast<ICallback*>(this);
  AddRef();
  return S_OK;
}

// The pointer is kept alongside the value, so tests can compare the addresses passed on successive
// calls.
HRESULT RecordingCallback::UpdateProgress(double* percentComplete) {
  values.push_back(*percentComplete);
  addresses.push_back(percentComplete);
  return S_OK;
}

// Members are built in declaration order (dir, callback, object) before this body runs.
// SetCallBack is only attempted when NewObject produced an object; a creation failure has already
// been recorded.
Conversion::Conversion(size_t images, bool failing) {
  WriteCatalog(dir.path(), images, failing);
  EXPECT_EQ(NewObject(&object), S_OK);
  if (object) {
    EXPECT_EQ(object->SetCallBack(&callback), S_OK);
  }
}

// The temporary Bstr from Text lives until the end of the full expression, so the string stays
// valid for the whole call.
CHAR Conversion::Needed() {
  CHAR needed = 7;
  EXPECT_EQ(object->ConversionNeeded(Text(dir.path()).get(), &needed), S_OK);
  return needed;
}

// Passing this as the outer unknown while asking for IID_IUnknown creates the inner object as an
// aggregated part. created keeps the first failing HRESULT.
Outer::Outer() {
  ComPtr<IClassFactory> factory;
  created = server().getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, factory.outVoid());
  if (SUCCEEDED(created))
    created = factory->CreateInstance(this, IID_IUnknown, reinterpret_cast<void**>(&inner));
}

// Releases the single reference obtained from CreateInstance.
Outer::~Outer() {
  if (inner != nullptr) inner->Release();
}

// AddRef and Release here only count; nothing deletes the object at zero. Interfaces the outer
// object does not implement itself are forwarded to the inner object.
HRESULT Outer::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_Outer) {
    *ppv = this;
    AddRef();
    return S_OK;
  }
  if (riid == IID_IConvertJ2CB || riid == IID_IDispatch) return inner->QueryInterface(riid, ppv);
  return E_NOINTERFACE;
}

}  // namespace veld::conversion::com::test
