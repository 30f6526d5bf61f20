// Registration of the module: the registry after DllRegisterServer (script 102 with the module's
// path, the type library; fixtures/registered.txt), after DllUnregisterServer, with a corrupt or unwritable
// registry file; the type library's content; the scripts and string table among the module's resources.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/client.h"
#include "platform/com/registry_text.h"
#include "platform/com/typelib.h"
#include "server.h"

namespace veld::conversion::com::test {
namespace {

using veld::com::Bstr;
using veld::com::Registry;
using veld::com::RegistryTree;
using veld::com::test::readFile;
using veld::com::test::writeFile;

// A registry text in its normal form (comments and layout aside), for whole-content comparisons.
std::string Normal(const std::string& text) {
  // A parse failure is recorded with the parser's message; formatting the parsed tree lets
  // comparisons ignore comments and layout.
  RegistryTree tree;
  std::string error;
  EXPECT_TRUE(veld::com::parseRegistry(text, &tree, &error)) << error;
  return veld::com::formatRegistry(tree);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search resumes past the inserted text, so a replacement containing from cannot loop:
  // Replace("a%M%b%M%", "%M%", "x") finds positions 1 and then 3 and gives "axbx".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The registry after registration, from the fixture with the module's path filled in.
std::string RegistryAfterRegistration(const std::string& module) {
  // The fixture is read from the source tree; an empty text fails the test.
  const std::string golden =
      readFile(std::string(VELD_SOURCE_DIR) + "/tests/com_module/fixtures/registered.txt");
  EXPECT_FALSE(golden.empty());
  // %FOLDER% becomes everything before the module path's last '/': "/a/b/m.so" gives "/a/b".
  return Normal(
      Replace(Replace(golden, "%MODULE%", module), "%FOLDER%", module.substr(0, module.rfind('/'))));
}

TEST(ServerRegistration, RegistryHoldsScript102AndTheTypeLibrary) {
  TempRegistry temp;
  ASSERT_EQ(server().registerServer(), S_OK);
  EXPECT_EQ(Normal(readFile(temp.file())), RegistryAfterRegistration(server().path));
  // A second registration must leave the same normalized registry.
  ASSERT_EQ(server().registerServer(), S_OK);
  EXPECT_EQ(Normal(readFile(temp.file())), RegistryAfterRegistration(server().path))
      << "registering again changes nothing";

  // A host finds the class by either program identifier and creates it through the registry.
  for (const char16_t* progId : {kProgIdConvertJ2CB, kProgIdConvertJ2CB1}) {
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ConvertJ2CB);
  }
  ComPtr<IConvertJ2CB> object;
  // The object is created through the registry entries just written, not through the module
  // directly.
  EXPECT_EQ(veld::com::createInstance(CLSID_ConvertJ2CB, nullptr, IID_IConvertJ2CB, object.outVoid()), S_OK);
}

TEST(ServerRegistration, UnregisterLeavesOnlyTheClsidKeyAndOthersKeys) {
  TempRegistry temp;
  Registry registry = temp.open();
  // Keys of another class and another interface are placed before registration, to check that
  // unregistration removes only the module's own keys.
  ASSERT_EQ(registry.setValue("CLSID\\{00000000-0000-0000-0000-00000000000A}", "", "another class"), S_OK);
  ASSERT_EQ(registry.setValue("Interface\\{00000000-0000-0000-0000-00000000000B}", "", "IOther"), S_OK);
  ASSERT_EQ(server().registerServer(), S_OK);
  ASSERT_EQ(server().unregisterServer(), S_OK);
  // The roots CLSID, Interface and TypeLib stay; so do the other classes and interfaces.
  EXPECT_EQ(Normal(readFile(temp.file())), Normal(R"(VELD-REGISTRY 1
[HKEY_CLASSES_ROOT\CLSID]
[HKEY_CLASSES_ROOT\CLSID\{00000000-0000-0000-0000-00000000000A}]
@="another class"
[HKEY_CLASSES_ROOT\Interface]
[HKEY_CLASSES_ROOT\Interface\{00000000-0000-0000-0000-00000000000B}]
@="IOther"
[HKEY_CLASSES_ROOT\TypeLib]
)"));

  // With the other class gone, the CLSID key has no subkeys after unregistering, yet it must
  // remain.
  ASSERT_EQ(registry.deleteKey("CLSID\\{00000000-0000-0000-0000-00000000000A}"), S_OK);
  ASSERT_EQ(server().registerServer(), S_OK);
  ASSERT_EQ(server().unregisterServer(), S_OK);
  EXPECT_TRUE(registry.keyExists("CLSID")) << "the CLSID key stays even when empty";
  CLSID clsid;
  // Once unregistered, the program identifier no longer resolves.
  EXPECT_EQ(CLSIDFromProgID(kProgIdConvertJ2CB, &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(server().unregisterServer(), S_OK) << "unregistering what is not registered";
}

TEST(ServerRegistration, ModuleOpenedByARelativeNameRegistersItsFullPath) {
  TempRegistry temp;
  std::string module;
  {
    ModuleCopy copy;
    module = copy.path();
    auto registerServer = copy.Export<DllRegisterServerFn>("DllRegisterServer");
    ASSERT_NE(registerServer, nullptr);
    EXPECT_EQ(registerServer(), S_OK);
  }
  std::string registered;
  Registry registry = temp.open();
  ASSERT_EQ(
      registry.getValue("CLSID\\{84523918-F531-450B-BAEF-1FC7C55A3C82}\\InprocServer32", "", &registered),
      S_OK);
  // The value under InprocServer32 must be the copy's path exactly as ModuleCopy reports it.
  EXPECT_EQ(registered, module);
}

TEST(ServerRegistration, CorruptOrUnwritableRegistryFailsAndIsLeftAlone) {
  TempRegistry temp;
  // The key header is never closed and the string never ends, so parsing fails.
  const std::string corrupt = "VELD-REGISTRY 1\n[HKEY_CLASSES_ROOT\\CLSID\n@=\"half";
  writeFile(temp.file(), corrupt);
  EXPECT_EQ(server().registerServer(), REGDB_E_READREGDB);
  EXPECT_EQ(server().unregisterServer(), REGDB_E_READREGDB);
  // Both failing calls leave the corrupt file unchanged, byte for byte.
  EXPECT_EQ(readFile(temp.file()), corrupt);

  // A registry whose folder cannot be made: its parent is a file.
  writeFile(temp.file(), "");
  const std::string unwritable = temp.file() + "/registry.txt";
  ::setenv("VELD_REGISTRY", unwritable.c_str(), 1);
  EXPECT_EQ(server().registerServer(), REGDB_E_WRITEREGDB);
  EXPECT_EQ(readFile(temp.file()), "");
  // After the failed write, only the registry file and its lock file may remain in the folder, so
  // no partial file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(temp.dir().path())) {
    const std::string file = entry.path().filename();
    EXPECT_TRUE(file == "registry.txt" || file == "registry.txt.lock") << file << " left behind";
  }
}

TEST(ServerTypeLibrary, InterfacesMembersAndClass) {
  // Only resource index 1 holds the type library; indexes 0 and 2 give null.
  ASSERT_NE(server().typeLibResource(1), nullptr);
  EXPECT_EQ(server().typeLibResource(0), nullptr);
  EXPECT_EQ(server().typeLibResource(2), nullptr);

  Registered registered;
  ComPtr<ITypeLib> lib;
  // The library is found by LIBID, version 1.0 and locale 0x409 through the registry that
  // Registered filled.
  ASSERT_EQ(veld::com::loadRegTypeLib(LIBID_VELD_J2CBLib, 1, 0, 0x409, lib.out()), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_VELD_J2CBLib);
  EXPECT_EQ(attr->lcid, 0x409u);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  lib->ReleaseTLibAttr(attr);
  Bstr name, help;
  // Index -1 asks for the library's own name and help string rather than those of a type.
  ASSERT_EQ(lib->GetDocumentation(-1, name.out(), help.out(), nullptr, nullptr), S_OK);
  EXPECT_TRUE(name.view() == u"VELD_J2CBLib");
  EXPECT_TRUE(help.view() == u"VELD_J2CB 1.0 Type Library");

  struct Type {
    GUID guid;
    const char16_t* name;
    const char16_t* help;
    TYPEKIND kind;
    WORD flags;
  };
  const WORD dual = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;
  // IConvertJ2CB is dual, so its dispatch type information also has FDISPATCHABLE; ICallback is
  // dual but described as TKIND_INTERFACE; the class is creatable.
  const Type types[] = {
      {IID_IConvertJ2CB, u"IConvertJ2CB", u"IConvertJ2CB Interface", TKIND_DISPATCH,
       WORD(dual | TYPEFLAG_FDISPATCHABLE)},
      {IID_ICallback, u"ICallback", u"ICallback Interface", TKIND_INTERFACE, dual},
      {CLSID_ConvertJ2CB, u"ConvertJ2CB", u"ConvertJ2CB Class", TKIND_COCLASS, TYPEFLAG_FCANCREATE},
  };
  for (const Type& t : types) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(t.guid, info.out()), S_OK);
    TYPEATTR* type = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, t.kind);
    EXPECT_EQ(type->wTypeFlags, t.flags);
    info->ReleaseTypeAttr(type);
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, name.out(), help.out(), nullptr, nullptr), S_OK);
    EXPECT_TRUE(name.view() == t.name);
    EXPECT_TRUE(help.view() == t.help);
  }

  struct Function {
    GUID iid;
    UINT index;
    DISPID dispid;
    SHORT slot;
    SHORT params;
  };
  // slot is the vtable index, and oVft its byte offset: slot 7 with 8-byte pointers gives 56.
  // IConvertJ2CB's methods follow IUnknown's 3 and IDispatch's 4, while ICallback's follow
  // IUnknown's 3 alone.
  const Function functions[] = {
      {IID_IConvertJ2CB, 0, 1610743808, 7, 0},
      {IID_IConvertJ2CB, 1, 1610743809, 8, 2},
      {IID_IConvertJ2CB, 2, 1610743810, 9, 1},
      {IID_ICallback, 0, 1610678272, 3, 1},
  };
  for (const Function& f : functions) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(f.iid, info.out()), S_OK);
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(info->GetFuncDesc(f.index, &desc), S_OK);
    EXPECT_EQ(desc->memid, f.dispid);
    EXPECT_EQ(desc->oVft, SHORT(f.slot * sizeof(void*)));
    EXPECT_EQ(desc->cParams, f.params);
    info->ReleaseFuncDesc(desc);
  }
  ComPtr<ITypeInfo> callback;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_ICallback, callback.out()), S_OK);
  ASSERT_EQ(callback->GetDocumentation(1610678272, name.out(), help.out(), nullptr, nullptr), S_OK);
  EXPECT_TRUE(name.view() == u"UpdateProgress");
  EXPECT_TRUE(help.view() == u"method UpdateProgress");
}

TEST(ServerResources, ScriptsAndStringTable) {
  const std::string folder = std::string(VELD_SOURCE_DIR) + "/conversion/com_module/";
  struct Case {
    const char* type;
    UINT id;
    std::string expected;  // bytes; empty: no such resource
  };
  const std::u16string project = u"VELD_J2CB";
  const Case cases[] = {
      {"REGISTRY", 102, readFile(folder + "convert_j2cb.rgs")},
      {"REGISTRY", 103, readFile(folder + "callback.rgs")},
      {"STRING", 104, std::string(reinterpret_cast<const char*>(project.data()), project.size() * 2)},
      {"REGISTRY", 104, ""},
      {"STRING", 102, ""},
      {"TYPELIB", 1, ""},
  };
  for (const Case& c : cases) {
    // 99 is a non-zero start value; a missing resource must set bytes to 0, or the comparison with
    // the empty expectation fails.
    UINT bytes = 99;
    const void* data = server().moduleResource(c.type, c.id, &bytes);
    EXPECT_EQ(data == nullptr, c.expected.empty()) << c.type << " " << c.id;
    EXPECT_EQ(std::string(static_cast<const char*>(data ? data : ""), bytes), c.expected)
        << c.type << " " << c.id;
  }
  // A null type finds nothing, even when no size pointer is given.
  EXPECT_EQ(server().moduleResource(nullptr, 102, nullptr), nullptr);
}

}  // namespace
}  // namespace veld::conversion::com::test
