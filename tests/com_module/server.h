// Test support for the VELD_J2CB module: the module loaded once per test program with its exports,
// a scratch registry in which it is registered, host-side objects (a progress sink that records
// what it is given, and an outer object that aggregates ConvertJ2CB), and old catalogs written by
// the generator.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/com_module/interfaces.h"
#include "platform/com/typelib_desc.h"
#include "tests/com/temp_registry.h"

namespace veld::conversion::com::test {

using veld::com::ComPtr;
using veld::com::test::TempRegistry;

// The module's exports, looked up once; the module stays loaded for the program's life.
struct Server {
  std::string path;
  DllGetClassObjectFn getClassObject;
  DllCanUnloadNowFn canUnloadNow;
  DllRegisterServerFn registerServer;
  DllUnregisterServerFn unregisterServer;
  veld::com::TypeLibResourceFn typeLibResource;
  const void* (*moduleResource)(const char* type, UINT id, UINT* bytes);
};
const Server& server();

// A copy of the module in a scratch folder, loaded on its own (opened by the relative name
// "./libVELD_J2CB.so" from that folder) and unloaded when the object goes.
class ModuleCopy {
 public:
  ModuleCopy();
  ~ModuleCopy();
  ModuleCopy(const ModuleCopy&) = delete;
  ModuleCopy& operator=(const ModuleCopy&) = delete;
  // The file's full path.
  const std::string& path() const { return path_; }
  template <typename Fn>
  Fn Export(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }

 private:
  void* Symbol(const char* name) const;
  veld::platform::test::TempDir dir_;
  std::string path_;
  void* handle_ = nullptr;
};

// A scratch registry (VELD_REGISTRY names it while the object lives) with the module registered.
struct Registered {
  Registered();
  ~Registered();
  TempRegistry temp;
};

// A new ConvertJ2CB through the module's class object, into *object.
HRESULT NewObject(ComPtr<IConvertJ2CB>* object);

// Writes dir/ImageCatalog.mdb: a generated old catalog of `images` images (seeded, so always the
// same), or one whose images clash so that a conversion of it fails.
void WriteCatalog(const std::string& dir, size_t images, bool failing = false);

// A BSTR owned by the test.
veld::com::Bstr Text(const std::string& utf8);

// The host's progress sink: records the values and the addresses it is given.
class RecordingCallback final : public ICallback {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT UpdateProgress(double* percentComplete) override;

  ULONG refs = 1;
  std::vector<double> values;
  std::vector<const double*> addresses;
};

// A generated old catalog in a scratch directory, and a new object with `callback` set.
struct Conversion {
  explicit Conversion(size_t images, bool failing = false);
  // ConversionNeeded on the directory: the byte it writes (7 when the call fails).
  CHAR Needed();
  veld::platform::test::TempDir dir;
  RecordingCallback callback;
  ComPtr<IConvertJ2CB> object;
};

// An outer object that aggregates a ConvertJ2CB: it keeps the inner IUnknown, answers IUnknown and
// its own IID_Outer itself, and hands IConvertJ2CB and IDispatch on to the inner object.
inline constexpr IID IID_Outer = {
    0x7A3E0C55, 0x11D2, 0x4F60, {0x8E, 0x21, 0x5C, 0x0D, 0x93, 0x4B, 0x00, 0x01}};
class Outer final : public IUnknown {
 public:
  Outer();
  ~Outer();
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }

  HRESULT created;
  IUnknown* inner = nullptr;
  ULONG refs = 1;
};

}  // namespace veld::conversion::com::test
