// Loading in-process servers: the test module registered in a temporary registry, its type library
// found by identifier and version, objects created through the class factory and called through
// their vtables and IDispatch, the loading failures, and unloading when the module allows it.
#include "platform/com/client.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/registrar.h"
#include "platform/com/typelib.h"
#include "sinks.h"
#include "temp_registry.h"

namespace veld::com {
namespace {

using test::CLSID_TestObject;
using test::IID_ITestObject;
using test::ITestObject;
using test::kTestLibrary;
using test::LIBID_TestLib;
using test::TempRegistry;

// The module path comes from the VELD_COM_TEST_MODULE macro.
constexpr const char* kModule = VELD_COM_TEST_MODULE;
// The script writes a versioned ProgID naming the class, a version-independent ProgID pointing to
// it through CurVer, and a class key whose InprocServer32 value is %MODULE%, which the registrar
// replaces with the module path.
constexpr const char* kScript = R"(
HKCR
{
  Veld.TestObject.1 = s 'TestObject Class'
  {
    CLSID = s '{5D1C7E20-4A11-4C3E-9B01-6E2F107A0003}'
  }
  Veld.TestObject = s 'TestObject Class'
  {
    CurVer = s 'Veld.TestObject.1'
  }
  NoRemove CLSID
  {
    ForceRemove {5D1C7E20-4A11-4C3E-9B01-6E2F107A0003} = s 'TestObject Class'
    {
      ProgID = s 'Veld.TestObject.1'
      VersionIndependentProgID = s 'Veld.TestObject'
      InprocServer32 = s '%MODULE%'
    }
  }
})";

// A temporary registry holding the test module's class and type library.
struct Registered {
  // Each test gets its own temporary registry holding the class and the type library; a failure is
  // reported with the registrar's or the registry's last error text.
  Registered() {
    Registry reg = temp.open();
    Registrar registrar(reg);
    registrar.addReplacement("MODULE", kModule);
    EXPECT_EQ(registrar.registerScript(kScript), S_OK) << registrar.lastError();
    EXPECT_EQ(registerTypeLib(reg, kTestLibrary, kModule), S_OK) << reg.lastError();
  }
  // Destruction asks the client to unload any module no longer in use, so the next test starts
  // with it unloaded.
  ~Registered() { canUnloadNow(); }
  // Points the class's InprocServer32 default value at another path, for the loading-failure
  // cases.
  void setServer(const std::string& path) {
    Registry reg = temp.open();
    EXPECT_EQ(reg.setValue("CLSID\\" + formatGuid(CLSID_TestObject) + "\\InprocServer32", "", path), S_OK);
  }
  TempRegistry temp;
};

// RTLD_NOLOAD returns a handle only if the module is already loaded and never loads it, so a
// non-null handle means it is resident; the extra reference it took is dropped at once.
bool moduleLoaded() {
  void* h = ::dlopen(kModule, RTLD_NOW | RTLD_NOLOAD);
  if (h != nullptr) ::dlclose(h);
  return h != nullptr;
}

// ProgID lookup ignores case and follows CurVer from the version-independent name; an unknown name
// or one with a backslash gives CO_E_CLASSSTRING, and null gives E_INVALIDARG. ProgIDFromCLSID
// returns a string the caller frees with CoTaskMemFree.
TEST(Client, ProgIdsAndClassIds) {
  Registered r;
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"Veld.TestObject.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestObject);
  clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"veld.testobject", &clsid), S_OK);  // through CurVer
  EXPECT_EQ(clsid, CLSID_TestObject);
  EXPECT_EQ(CLSIDFromProgID(u"Veld.Nothing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"CLSID\\x", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);

  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestObject, &progId), S_OK);
  EXPECT_EQ(std::u16string_view(progId), u"Veld.TestObject.1");
  CoTaskMemFree(progId);
  EXPECT_EQ(ProgIDFromCLSID(IID_IDispatch, &progId), REGDB_E_CLASSNOTREG);
}

// registerTypeLib writes the library key with its description, the module path under locale 409
// and linux64, and an Interface key for ITestObject naming the library version.
TEST(Client, TypeLibraryRegistrationAndLookup) {
  Registered r;
  Registry reg = r.temp.open();
  const std::string base = "TypeLib\\" + formatGuid(LIBID_TestLib) + "\\1.0";
  const std::string iface = "Interface\\" + formatGuid(IID_ITestObject);
  std::string v;
  EXPECT_EQ(reg.getValue(base, "", &v), S_OK);
  EXPECT_EQ(v, "Veld test 1.0 Type Library");
  EXPECT_EQ(reg.getValue(base + "\\409\\linux64", "", &v), S_OK);
  EXPECT_EQ(v, kModule);
  EXPECT_EQ(reg.getValue(iface + "\\TypeLib", "Version", &v), S_OK);
  EXPECT_EQ(v, "1.0");
  EXPECT_EQ(reg.getValue(iface, "", &v), S_OK);
  EXPECT_EQ(v, "ITestObject");

  // A locale without its own entry falls back to the registered one, while a higher minor or major
  // version is not registered.
  struct Case {
    WORD major, minor;
    LCID lcid;
    HRESULT hr;
  } cases[] = {
      {1, 0, 0, S_OK},
      {1, 0, 0x409, S_OK},
      {1, 0, 0x407, S_OK},  // another locale falls back
      {1, 1, 0, TYPE_E_LIBNOTREGISTERED},
      {2, 0, 0, TYPE_E_LIBNOTREGISTERED},
  };
  for (const Case& c : cases) {
    ComPtr<ITypeLib> lib;
    EXPECT_EQ(loadRegTypeLib(reg, LIBID_TestLib, c.major, c.minor, c.lcid, lib.out()), c.hr)
        << c.major << "." << c.minor << " lcid " << c.lcid;
    if (c.hr != S_OK) continue;
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(lib->GetTypeInfoOfGuid(IID_ITestObject, info.out()), S_OK);
  }
  // The library is a copy: it stays valid with the module unloaded.
  EXPECT_FALSE(moduleLoaded());
  ComPtr<ITypeLib> lib;
  EXPECT_EQ(loadRegTypeLib(reg, IID_IDispatch, 1, 0, 0, lib.out()), TYPE_E_LIBNOTREGISTERED);
  // A null output pointer is refused with E_POINTER.
  EXPECT_EQ(loadRegTypeLib(reg, LIBID_TestLib, 1, 0, 0, nullptr), E_POINTER);

  // Three bad paths each give TYPE_E_CANTLOADLIBRARY: a file that does not exist, a library that
  // loads but serves no type library, and the module with a resource index after a backslash that
  // it does not hold.
  ASSERT_EQ(reg.setValue(base + "\\409\\linux64", "", r.temp.dir().file("missing.so")), S_OK);
  EXPECT_EQ(loadRegTypeLib(reg, LIBID_TestLib, 1, 0, 0, lib.out()), TYPE_E_CANTLOADLIBRARY);
  ASSERT_EQ(reg.setValue(base + "\\409\\linux64", "", "libm.so.6"), S_OK);  // loads, serves no library
  EXPECT_EQ(loadRegTypeLib(reg, LIBID_TestLib, 1, 0, 0, lib.out()), TYPE_E_CANTLOADLIBRARY);
  ASSERT_EQ(reg.setValue(base + "\\409\\linux64", "", std::string(kModule) + "\\2"), S_OK);  // no resource 2
  EXPECT_EQ(loadRegTypeLib(reg, LIBID_TestLib, 1, 0, 0, lib.out()), TYPE_E_CANTLOADLIBRARY);

  // unregisterTypeLib must remove the library key and ITestObject's Interface key while leaving
  // this unrelated Interface key, created beforehand, in place.
  ASSERT_EQ(reg.createKey("Interface\\{00000000-0000-0000-0000-0000000000AA}\\TypeLib"), S_OK);
  ASSERT_EQ(unregisterTypeLib(reg, LIBID_TestLib, 1, 0), S_OK);
  EXPECT_FALSE(reg.keyExists("TypeLib\\" + formatGuid(LIBID_TestLib)));
  EXPECT_FALSE(reg.keyExists(iface));
  EXPECT_TRUE(reg.keyExists("Interface\\{00000000-0000-0000-0000-0000000000AA}"));
  EXPECT_EQ(loadRegTypeLib(reg, LIBID_TestLib, 1, 0, 0, lib.out()), TYPE_E_LIBNOTREGISTERED);
}

// Creation loads the module through the registered InprocServer32 path; lastLoadError explains a
// failure.
TEST(Client, CreateAndCallAnObjectOfTheModule) {
  Registered r;
  ComPtr<ITestObject> object;
  ASSERT_EQ(createInstance(CLSID_TestObject, nullptr, IID_ITestObject, object.outVoid()), S_OK)
      << lastLoadError();
  EXPECT_TRUE(moduleLoaded());
  EXPECT_EQ(object->Ping(), S_OK);

  // The module's IDispatch, served from its registered library, calls back into this program.
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(object->QueryInterface(IID_IDispatch, dispatch.outVoid()), S_OK);
  // The object answers IDispatch with its own address.
  EXPECT_EQ(static_cast<void*>(dispatch.get()), static_cast<void*>(object.get()));
  // The names are given in odd case, so GetIDsOfNames must match them regardless of case.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"setsink"), const_cast<LPOLESTR>(u"REPORT")};
  DISPID setSink = 0, report = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(GUID_NULL, &names[0], 1, 0, &setSink), S_OK);
  ASSERT_EQ(dispatch->GetIDsOfNames(GUID_NULL, &names[1], 1, 0, &report), S_OK);
  test::RecordingSink sink;
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_UNKNOWN;
  arg.punkVal = &sink;
  // DISPPARAMS is filled in field order: the argument array, no named-argument ids, one argument,
  // no named arguments.
  DISPPARAMS params{&arg, nullptr, 1, 0};
  ASSERT_EQ(dispatch->Invoke(setSink, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            S_OK);
  double progress = 0.5;
  // Report passes the value to the sink set through Invoke, which records it, showing the call
  // crossed from the module back into this program.
  EXPECT_EQ(object->Report(&progress), S_OK);
  EXPECT_EQ(sink.values, std::vector<double>{0.5});

  // An outer object is refused with CLASS_E_NOAGGREGATION whatever interface is asked; an
  // interface the class lacks gives E_NOINTERFACE, and a null output pointer E_POINTER.
  ComPtr<IUnknown> aggregated;
  test::PlainUnknown outer;
  EXPECT_EQ(createInstance(CLSID_TestObject, &outer, IID_ITestObject, aggregated.outVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(createInstance(CLSID_TestObject, &outer, IID_IUnknown, aggregated.outVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(createInstance(CLSID_TestObject, nullptr, IID_ITypeInfo, aggregated.outVoid()), E_NOINTERFACE);
  EXPECT_EQ(createInstance(CLSID_TestObject, nullptr, IID_IUnknown, nullptr), E_POINTER);

  // Not unloaded while an object lives or the server is locked; unloaded once neither holds.
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject(CLSID_TestObject, IID_IClassFactory, factory.outVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  // The object and dispatch pointers are released while the lock is held, so the S_FALSE that
  // follows comes from the lock alone.
  dispatch.reset();
  object.reset();
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(0), S_OK);
  factory.reset();
  EXPECT_EQ(canUnloadNow(), S_OK);
  EXPECT_FALSE(moduleLoaded());
  // And loaded again on demand.
  ASSERT_EQ(createInstance(CLSID_TestObject, nullptr, IID_IUnknown, aggregated.outVoid()), S_OK);
  // Released so the module can be unloaded again when the test ends.
  aggregated.reset();
}

// A class with no registry entry gives REGDB_E_CLASSNOTREG, a missing file or an empty path gives
// CO_E_DLLNOTFOUND with the path named in lastLoadError, and a library that loads but has no
// server entry gives CO_E_ERRORINDLL.
TEST(Client, LoadingFailures) {
  Registered r;
  ComPtr<IUnknown> object;
  EXPECT_EQ(createInstance(IID_IDispatch, nullptr, IID_IUnknown, object.outVoid()), REGDB_E_CLASSNOTREG);

  r.setServer(r.temp.dir().file("missing.so"));
  EXPECT_EQ(createInstance(CLSID_TestObject, nullptr, IID_IUnknown, object.outVoid()), CO_E_DLLNOTFOUND);
  EXPECT_NE(lastLoadError().find("missing.so"), std::string::npos) << lastLoadError();
  r.setServer("");
  EXPECT_EQ(createInstance(CLSID_TestObject, nullptr, IID_IUnknown, object.outVoid()), CO_E_DLLNOTFOUND);
  r.setServer("libm.so.6");  // a library, but no server
  EXPECT_EQ(createInstance(CLSID_TestObject, nullptr, IID_IUnknown, object.outVoid()), CO_E_ERRORINDLL);

  // A class the module does not serve.
  Registry reg = r.temp.open();
  // IID_IDispatch is registered as a class of the test module, which loads but has no factory for
  // it, so creation gives CLASS_E_CLASSNOTAVAILABLE.
  ASSERT_EQ(reg.setValue("CLSID\\" + formatGuid(IID_IDispatch) + "\\InprocServer32", "", kModule), S_OK);
  EXPECT_EQ(createInstance(IID_IDispatch, nullptr, IID_IUnknown, object.outVoid()),
            CLASS_E_CLASSNOTAVAILABLE);

  // Overwriting the registry file with text it cannot parse makes both creation and ProgID lookup
  // fail with REGDB_E_READREGDB.
  test::writeFile(r.temp.file(), "garbage\n");
  EXPECT_EQ(createInstance(CLSID_TestObject, nullptr, IID_IUnknown, object.outVoid()), REGDB_E_READREGDB);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(u"Veld.TestObject.1", &clsid), REGDB_E_READREGDB);
}

}  // namespace
}  // namespace veld::com
