// The file-backed registry: values and keys, persistence and the text it writes, names compared
// without case, malformed paths, corrupt and unwritable files, and two processes writing at once.
#include "platform/com/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "temp_registry.h"

namespace veld::com {
namespace {

using test::readFile;
using test::TempRegistry;
using test::writeFile;

TEST(Registry, ValuesKeysAndPersistence) {
  TempRegistry temp;
  Registry reg = temp.open();
  // The missing parent keys CLSID and CLSID\\{ABC} are created along the way, and the file text
  // below lists CLSID as a key without values.
  ASSERT_EQ(reg.setValue("CLSID\\{ABC}\\InprocServer32", "", "/opt/lib/x.so"), S_OK) << reg.lastError();
  ASSERT_EQ(reg.setValue("CLSID\\{ABC}\\InprocServer32", "ThreadingModel", "Apartment"), S_OK);
  ASSERT_EQ(reg.createKey("CLSID\\{ABC}\\Programmable"), S_OK);
  // An empty default is stored as @="". Programmable, which was never given a default, instead
  // reports REGDB_E_KEYMISSING.
  ASSERT_EQ(reg.setValue("CLSID\\{ABC}", "", ""), S_OK);  // an empty default is still a value

  // A new object on the same file, so these lookups test what was persisted, not what is in
  // memory.
  Registry again(temp.file());  // a fresh object reads the file
  std::string v;
  // Key paths and value names are compared without regard to case.
  EXPECT_EQ(again.getValue("clsid\\{abc}\\INPROCSERVER32", "", &v), S_OK);
  EXPECT_EQ(v, "/opt/lib/x.so");
  EXPECT_EQ(again.getValue("CLSID\\{ABC}\\InprocServer32", "threadingmodel", &v), S_OK);
  EXPECT_EQ(v, "Apartment");
  EXPECT_EQ(again.getValue("CLSID\\{ABC}", "", &v), S_OK);
  EXPECT_EQ(v, "");
  EXPECT_EQ(again.getValue("CLSID\\{ABC}\\Programmable", "", &v), REGDB_E_KEYMISSING);
  EXPECT_EQ(again.getValue("CLSID\\{XYZ}", "", &v), REGDB_E_KEYMISSING);
  EXPECT_TRUE(again.keyExists("Clsid\\{Abc}\\Programmable"));

  std::vector<std::string> names;
  ASSERT_EQ(again.enumSubkeys("CLSID\\{ABC}", &names), S_OK);
  // enumSubkeys returns the names with their stored spelling.
  EXPECT_EQ(names, (std::vector<std::string>{"InprocServer32", "Programmable"}));

  // Rewriting through another spelling keeps the first one.
  ASSERT_EQ(again.setValue("CLSID\\{abc}\\inprocserver32", "THREADINGMODEL", "Both"), S_OK);
  // The whole file is checked. It has the format line and a comment line, then each key as a
  // section preceded by a blank line, with parents before children. ThreadingModel keeps its first
  // spelling but now holds "Both".
  EXPECT_EQ(readFile(temp.file()),
            "VELD-REGISTRY 1\n"
            "; HKEY_CLASSES_ROOT of the COM layer; rewritten whole on every change.\n"
            "\n[HKEY_CLASSES_ROOT\\CLSID]\n"
            "\n[HKEY_CLASSES_ROOT\\CLSID\\{ABC}]\n@=\"\"\n"
            "\n[HKEY_CLASSES_ROOT\\CLSID\\{ABC}\\InprocServer32]\n@=\"/opt/lib/x.so\"\n"
            "\"ThreadingModel\"=\"Both\"\n"
            "\n[HKEY_CLASSES_ROOT\\CLSID\\{ABC}\\Programmable]\n");

  EXPECT_EQ(again.deleteValue("CLSID\\{ABC}\\InprocServer32", "ThreadingModel"), S_OK);
  // Deleting a value that is already gone gives S_FALSE, not an error, and deleteKey below behaves
  // the same way.
  EXPECT_EQ(again.deleteValue("CLSID\\{ABC}\\InprocServer32", "ThreadingModel"), S_FALSE);
  EXPECT_EQ(again.deleteKey("clsid\\{ABC}"), S_OK);  // with its subkeys
  EXPECT_EQ(again.deleteKey("CLSID\\{ABC}"), S_FALSE);
  EXPECT_FALSE(again.keyExists("CLSID\\{ABC}\\InprocServer32"));
  EXPECT_TRUE(again.keyExists("CLSID"));
  // Only the file and its lock file are left in the folder: no temporary file survives.
  size_t entries = 0;
  // (void)e only silences the unused loop variable, and the loop just counts the folder's entries.
  for (const auto& e : std::filesystem::directory_iterator(temp.dir().path())) ++entries, (void)e;
  // The two entries are the registry file and its lock file.
  EXPECT_EQ(entries, 2u);
}

TEST(Registry, QuotedTextRoundTrips) {
  TempRegistry temp;
  Registry reg = temp.open();
  // The value holds a quote, a backslash, a newline, a tab, a control byte, non-ASCII bytes and a
  // ']'.
  const std::string tricky = "a \"quoted\" C:\\path\nline2\t\x01 \xC3\xA9t\xC3\xA9 ]";
  ASSERT_EQ(reg.setValue("Key [1]", "odd \"name\"", tricky), S_OK);
  std::string v;
  ASSERT_EQ(Registry(temp.file()).getValue("key [1]", "ODD \"NAME\"", &v), S_OK);
  EXPECT_EQ(v, tricky);
  // In the file, quotes and backslashes are escaped and control bytes become \\xNN, as in newline
  // to \\x0A. The non-ASCII bytes and ']' inside quotes are written as they are.
  EXPECT_NE(
      readFile(temp.file()).find("\"a \\\"quoted\\\" C:\\\\path\\x0Aline2\\x09\\x01 \xC3\xA9t\xC3\xA9 ]\""),
      std::string::npos);
}

TEST(Registry, MalformedPathsAndNames) {
  TempRegistry temp;
  Registry reg = temp.open();
  // These paths are refused: empty, a doubled separator, a leading or trailing backslash, and
  // control characters (newline, DEL).
  for (const char* path : {"", "a\\\\b", "\\a", "a\\", "a\nb", "a\x7F"}) {
    EXPECT_EQ(reg.setValue(path, "", "v"), E_INVALIDARG) << path;
  }
  EXPECT_EQ(reg.setValue("a", "bad\tname", "v"), E_INVALIDARG);
  EXPECT_EQ(reg.deleteKey(""), E_INVALIDARG);  // the root stays
  // Every call above was refused, so the file was never created.
  EXPECT_FALSE(std::filesystem::exists(temp.file()));
}

TEST(Registry, CorruptFileIsRefusedAndKept) {
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"no format line", "[HKEY_CLASSES_ROOT\\A]\n"},
      {"some other file", "hello\n"},
      {"value outside a key", "VELD-REGISTRY 1\n@=\"x\"\n"},
      {"key outside the root", "VELD-REGISTRY 1\n[HKEY_LOCAL_MACHINE\\A]\n"},
      {"unclosed key line", "VELD-REGISTRY 1\n[HKEY_CLASSES_ROOT\\A\n"},
      {"empty path component", "VELD-REGISTRY 1\n[HKEY_CLASSES_ROOT\\A\\\\B]\n"},
      {"unterminated text", "VELD-REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=\"x\n"},
      {"bad escape", "VELD-REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=\"\\q\"\n"},
      {"short hex escape", "VELD-REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n@=\"\\x4\"\n"},
      {"text after value", "VELD-REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"n\"=\"v\" x\n"},
      {"missing equals", "VELD-REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"n\" \"v\"\n"},
  };
  // Each corrupt text is written before the registry is opened. Reads and writes must both fail
  // with REGDB_E_READREGDB, the error must name a line, and the file must stay byte for byte as it
  // was.
  for (const Case& c : cases) {
    TempRegistry temp;
    writeFile(temp.file(), c.text);
    Registry reg = temp.open();
    std::string v;
    EXPECT_EQ(reg.getValue("A", "", &v), REGDB_E_READREGDB) << c.what;
    EXPECT_NE(reg.lastError().find("line"), std::string::npos) << c.what << ": " << reg.lastError();
    EXPECT_EQ(reg.setValue("B", "", "x"), REGDB_E_READREGDB) << c.what;
    EXPECT_EQ(readFile(temp.file()), c.text) << c.what;
  }
}

TEST(Registry, UnwritableOrMissingLocation) {
  test::TempDir dir;
  writeFile(dir.file("plain"), "not a folder");
  // The parent "plain" is a regular file, so no folder can be made there. Writing fails with
  // REGDB_E_WRITEREGDB and reading with REGDB_E_READREGDB.
  Registry blocked(dir.file("plain") + "/registry.txt");
  EXPECT_EQ(blocked.setValue("A", "", "x"), REGDB_E_WRITEREGDB);
  EXPECT_FALSE(blocked.lastError().empty());
  std::string v;
  EXPECT_EQ(blocked.getValue("A", "", &v), REGDB_E_READREGDB);

  // Braces, because Registry nowhere(std::string()) would declare a function (the most vexing
  // parse).
  Registry nowhere{std::string()};
  EXPECT_EQ(nowhere.setValue("A", "", "x"), REGDB_E_WRITEREGDB);

  Registry nested(dir.file("deep/er/registry.txt"));  // missing folders are created
  EXPECT_EQ(nested.setValue("A", "", "x"), S_OK) << nested.lastError();
  EXPECT_EQ(nested.getValue("a", "", &v), S_OK);
}

TEST(Registry, DefaultPathFollowsTheEnvironment) {
  // The guard sets VELD_REGISTRY, which defaultPath prefers over the other variables.
  TempRegistry guard;  // restores VELD_REGISTRY afterwards
  std::string xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  EXPECT_EQ(Registry::defaultPath(), guard.file());
  ::unsetenv("VELD_REGISTRY");
  ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
  ::setenv("HOME", "/home/someone", 1);
  // Without VELD_REGISTRY, an absolute XDG_CONFIG_HOME gets "/veld/registry.txt" appended.
  EXPECT_EQ(Registry::defaultPath(), "/x/config/veld/registry.txt");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  // Otherwise the path falls back to HOME plus "/.config/veld/registry.txt".
  EXPECT_EQ(Registry::defaultPath(), "/home/someone/.config/veld/registry.txt");
  xdg.empty() ? ::unsetenv("XDG_CONFIG_HOME") : ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  home.empty() ? ::unsetenv("HOME") : ::setenv("HOME", home.c_str(), 1);
}

// Each forked child makes 40 writes under its own key. Because every change rewrites the whole
// file, the test checks that neither process's rewrite drops the other's keys.
TEST(Registry, TwoProcessesWritingAtOnceBothLand) {
  TempRegistry temp;
  constexpr int kWrites = 40;
  pid_t children[2];
  for (int who = 0; who < 2; ++who) {
    // The child leaves with _exit, so it never returns into the gtest loop and skips atexit
    // handlers inherited from the parent.
    children[who] = ::fork();
    ASSERT_GE(children[who], 0);
    if (children[who] == 0) {
      Registry reg(temp.file());
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        std::string key = "P" + std::to_string(who) + "\\K" + std::to_string(i);
        // FAILED is 1 for an error HRESULT, so failures counts the failed writes, and any failure
        // makes the exit status 1.
        failures += FAILED(reg.setValue(key, "n", std::to_string(i)));
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry reg = temp.open();
  for (int who = 0; who < 2; ++who) {
    std::vector<std::string> names;
    ASSERT_EQ(reg.enumSubkeys("P" + std::to_string(who), &names), S_OK);
    // All 40 keys of both processes landed.
    EXPECT_EQ(names.size(), static_cast<size_t>(kWrites));
  }
}

}  // namespace
}  // namespace veld::com
