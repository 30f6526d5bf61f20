// The registrar: the class registration script of the conversion module registered and removed,
// the key flags and named values, replacements, and scripts that must be refused.
#include "platform/com/registrar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "temp_registry.h"

namespace veld::com {
namespace {

using test::TempRegistry;

// Every key path and every (path, value name, value) of a registry, for whole-content checks.
using Entry = std::tuple<std::string, std::string, std::string>;
// Flattens the whole tree into a set, so a test can compare all of a registry's content at once,
// in any order. Each key below the root gives a "(key)" entry, so empty keys also show. Its
// default value is filed under the name "@", and each named value under its own name. The root
// itself gives no entry.
std::set<Entry> contents(Registry& reg) {
  RegistryTree tree;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
  // return void.
  EXPECT_EQ(reg.read(&tree), S_OK);
  std::set<Entry> out;
  // A lambda cannot name itself, so the recursive walk receives itself as self.
  auto walk = [&](auto& self, const RegistryKey& key, const std::string& path) -> void {
    for (const auto& [folded, child] : key.children) {
      // Paths are joined from each child's stored name, not from the folded map key. The entries
      // therefore keep the spelling that was written, for example "CLSID\\{84523918-...}".
      std::string p = path.empty() ? child->name : path + "\\" + child->name;
      out.emplace(p, "(key)", "");
      if (child->defaultValue) out.emplace(p, "@", *child->defaultValue);
      for (const auto& [n, v] : child->values) out.emplace(p, n, v);
      self(self, *child, p);
    }
  };
  walk(walk, tree.root(), "");
  return out;
}

// readFile gives an empty string when the file cannot be opened, which is why the empty script is
// asserted against right after.
std::string fixture(const char* name) {
  return test::readFile(std::string(VELD_SOURCE_DIR) + "/tests/com/fixtures/" + name);
}

TEST(Registrar, ConversionClassScriptRegistersAndUnregisters) {
  TempRegistry temp;
  Registry reg = temp.open();
  Registrar registrar(reg);
  // Every %NAME% a script uses must be added before registerScript, because an unknown replacement
  // is refused (see the malformed-script cases).
  registrar.addReplacement("MODULE", "/opt/veld/libVELD_J2CB.so");
  registrar.addReplacement("APPID", "");
  const std::string script = fixture("convert_j2cb.rgs");
  ASSERT_FALSE(script.empty());
  ASSERT_EQ(registrar.registerScript(script), S_OK) << registrar.lastError();

  const std::string cls = "CLSID\\{84523918-F531-450B-BAEF-1FC7C55A3C82}";
  const std::string clsid = "{84523918-F531-450B-BAEF-1FC7C55A3C82}";
  // The InprocServer32 default holds the MODULE replacement exactly as given, and the shared CLSID
  // parent appears as a key of its own.
  std::set<Entry> expected = {
      {"VELD_J2CB.ConvertJ2CB.1", "(key)", ""},
      {"VELD_J2CB.ConvertJ2CB.1", "@", "ConvertJ2CB Class"},
      {"VELD_J2CB.ConvertJ2CB.1\\CLSID", "(key)", ""},
      {"VELD_J2CB.ConvertJ2CB.1\\CLSID", "@", clsid},
      {"VELD_J2CB.ConvertJ2CB", "(key)", ""},
      {"VELD_J2CB.ConvertJ2CB", "@", "ConvertJ2CB Class"},
      {"VELD_J2CB.ConvertJ2CB\\CLSID", "(key)", ""},
      {"VELD_J2CB.ConvertJ2CB\\CLSID", "@", clsid},
      {"VELD_J2CB.ConvertJ2CB\\CurVer", "(key)", ""},
      {"VELD_J2CB.ConvertJ2CB\\CurVer", "@", "VELD_J2CB.ConvertJ2CB.1"},
      {"CLSID", "(key)", ""},
      {cls, "(key)", ""},
      {cls, "@", "ConvertJ2CB Class"},
      {cls + "\\ProgID", "(key)", ""},
      {cls + "\\ProgID", "@", "VELD_J2CB.ConvertJ2CB.1"},
      {cls + "\\VersionIndependentProgID", "(key)", ""},
      {cls + "\\VersionIndependentProgID", "@", "VELD_J2CB.ConvertJ2CB"},
      {cls + "\\Programmable", "(key)", ""},
      {cls + "\\InprocServer32", "(key)", ""},
      {cls + "\\InprocServer32", "@", "/opt/veld/libVELD_J2CB.so"},
      {cls + "\\TypeLib", "(key)", ""},
      {cls + "\\TypeLib", "@", "{34B164AD-7862-445F-856A-C36184BD134C}"},
  };
  EXPECT_EQ(contents(reg), expected);

  // Registering again changes nothing; a second class beside it survives the unregistration.
  ASSERT_EQ(registrar.registerScript(script), S_OK);
  // Registering the same script twice leaves the content unchanged, with no duplicated keys or
  // values.
  EXPECT_EQ(contents(reg), expected);
  // A second registrar on the same registry with its own MODULE value adds another class under the
  // shared CLSID key.
  Registrar other(reg);
  other.addReplacement("MODULE", "/opt/veld/other.so");
  ASSERT_EQ(other.registerScript(fixture("callback.rgs")), S_OK) << other.lastError();

  // Unregistering removes only what this script created, so the other class's InprocServer32 key
  // stays.
  ASSERT_EQ(registrar.unregisterScript(script), S_OK) << registrar.lastError();
  EXPECT_TRUE(reg.keyExists("CLSID"));
  EXPECT_FALSE(reg.keyExists(cls));
  EXPECT_FALSE(reg.keyExists("VELD_J2CB.ConvertJ2CB.1"));
  EXPECT_FALSE(reg.keyExists("VELD_J2CB.ConvertJ2CB"));
  EXPECT_TRUE(reg.keyExists("CLSID\\{F41A3F34-C04B-406E-B77A-48A795EB6A44}\\InprocServer32"));
  ASSERT_EQ(other.unregisterScript(fixture("callback.rgs")), S_OK);
  // After both scripts are removed, only CLSID remains.
  EXPECT_EQ(contents(reg), (std::set<Entry>{{"CLSID", "(key)", ""}}));
}

TEST(Registrar, FlagsNamedValuesAndForeignContent) {
  TempRegistry temp;
  Registry reg = temp.open();
  // This content exists before the script runs. ForceRemove must wipe App\\Stale, Delete must
  // remove Gone together with X, and Shared\\Foreign belongs to no script.
  ASSERT_EQ(reg.setValue("App\\Stale", "", "old"), S_OK);
  ASSERT_EQ(reg.setValue("Gone\\X", "", "x"), S_OK);
  ASSERT_EQ(reg.setValue("Shared\\Foreign", "", "keep"), S_OK);
  // The quoted 'Delete' is a key name, not the keyword, so a key named Delete gets created.
  const char* script = R"(
    HKEY_CLASSES_ROOT {
      NoRemove Shared = s 'shared' {
        val Mine = s 'm'
        Sub = s 'sub' { val Threading = s 'Both' }
      }
      ForceRemove App = s 'app' { Fresh = s 'new' }
      Delete Gone
      Plain = s 'p' { val Extra = s 'e' }
      'Delete' = s 'a key named like a keyword'
    })";
  Registrar registrar(reg);
  ASSERT_EQ(registrar.registerScript(script), S_OK) << registrar.lastError();
  std::string v;
  // ForceRemove deleted App and its old subkeys before recreating it with only Fresh.
  EXPECT_FALSE(reg.keyExists("App\\Stale"));
  EXPECT_FALSE(reg.keyExists("Gone"));
  EXPECT_EQ(reg.getValue("App\\Fresh", "", &v), S_OK);
  EXPECT_EQ(reg.getValue("Shared", "Mine", &v), S_OK);
  EXPECT_EQ(v, "m");
  EXPECT_EQ(reg.getValue("Shared\\Sub", "Threading", &v), S_OK);
  EXPECT_EQ(v, "Both");
  EXPECT_EQ(reg.getValue("Plain", "Extra", &v), S_OK);
  EXPECT_EQ(reg.getValue("Delete", "", &v), S_OK);

  // A subkey added outside the script, between registration and removal.
  ASSERT_EQ(reg.createKey("Plain\\Other"), S_OK);  // added by someone else meanwhile
  ASSERT_EQ(registrar.unregisterScript(script), S_OK) << registrar.lastError();
  EXPECT_FALSE(reg.keyExists("App"));
  EXPECT_FALSE(reg.keyExists("Delete"));
  EXPECT_FALSE(reg.keyExists("Shared\\Sub"));
  // A value that is gone reports REGDB_E_KEYMISSING even though its key still exists.
  EXPECT_EQ(reg.getValue("Shared", "Mine", &v), REGDB_E_KEYMISSING);
  EXPECT_EQ(reg.getValue("Shared", "", &v), S_OK);  // a NoRemove key keeps its default value
  EXPECT_EQ(reg.getValue("Shared\\Foreign", "", &v), S_OK);
  EXPECT_TRUE(reg.keyExists("Plain\\Other"));  // not empty, so kept, but emptied of the script's values
  EXPECT_EQ(reg.getValue("Plain", "", &v), REGDB_E_KEYMISSING);
  EXPECT_EQ(reg.getValue("Plain", "Extra", &v), REGDB_E_KEYMISSING);
}

TEST(Registrar, ReplacementsAreInsertedVerbatim) {
  TempRegistry temp;
  Registry reg = temp.open();
  Registrar registrar(reg);
  // Added in lower case but used as %MODULE% and %Module%, so replacement names match without
  // regard to case.
  registrar.addReplacement("module", "/tmp/it's {here}/lib.so");
  ASSERT_EQ(registrar.registerScript("HKCR { K = s '%MODULE% (100%%)' { '%Module%' = s 'x' } }"), S_OK)
      << registrar.lastError();
  std::string v;
  ASSERT_EQ(reg.getValue("K", "", &v), S_OK);
  // Trace: '%MODULE% (100%%)' gives "/tmp/it's {here}/lib.so (100%)". The quote and braces in the
  // replacement are not parsed again, and %% becomes a single %.
  EXPECT_EQ(v, "/tmp/it's {here}/lib.so (100%)");
  // A replacement that holds a '/' stays one key name; a '\' would nest.
  EXPECT_TRUE(reg.keyExists("K\\/tmp/it's {here}/lib.so"));
}

TEST(Registrar, MalformedScriptsAreRefusedWithoutWriting) {
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"other root", "HKLM { A }"},
      {"missing brace", "HKCR { A = s 'x'"},
      {"unsupported type", "HKCR { A = d '1' }"},
      {"missing type", "HKCR { A = }"},
      {"unknown replacement", "HKCR { A = s '%NOPE%' }"},
      {"unclosed replacement", "HKCR { A = s '50%' }"},
      {"unterminated text", "HKCR { 'A }"},
      {"value on the root", "HKCR { val X = s 'y' }"},
      {"empty key name", "HKCR { '' }"},
      {"control character in name", "HKCR { 'a\tb' }"},
      {"stray brace", "HKCR { A } }"},
  };
  for (const Case& c : cases) {
    TempRegistry temp;
    Registry reg = temp.open();
    Registrar registrar(reg);
    EXPECT_EQ(registrar.registerScript(c.script), DISP_E_EXCEPTION) << c.what;
    EXPECT_NE(registrar.lastError().find("line 1"), std::string::npos)
        << c.what << ": " << registrar.lastError();
    // The registry file not existing shows that the refused script wrote nothing at all.
    EXPECT_FALSE(std::filesystem::exists(temp.file())) << c.what;
  }
}

}  // namespace
}  // namespace veld::com
