// Type-library registration: the TypeLib and Interface keys written and removed, and the lookup
// that finds a registered library by identifier, version and locale and loads it from its module.
#include <dlfcn.h>

#include <charconv>
#include <cstdio>

#include "platform/com/bstr.h"
#include "platform/com/typelib.h"
#include "platform/com/utf.h"

namespace veld::com {

namespace {

// Name of the platform subkey under each locale key: registerTypeLib writes the module path there,
// and pickModule reads it only from there.
constexpr const char* kPlatformKey = "linux64";

// Formats lowercase hex without leading zeros, so 10 gives "a"; 16 bytes hold any 32-bit value (8
// digits plus the terminator).
std::string hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// versionKey(1, 10) gives "1.a", the same form that parseVersion reads back.
std::string versionKey(WORD major, WORD minor) { return hex(major) + "." + hex(minor); }

std::string narrow(const char16_t* text) {
  std::string out;
  if (text == nullptr || !utf16ToUtf8(text, &out)) return std::string();
  return out;
}

bool parseHex(std::string_view text, unsigned* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, 16);
  // The whole text must be consumed and must not be empty, so "", "1g" and "0x1" are all rejected.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Parses "<maj>.<min>" in hex; false for anything else.
bool parseVersion(std::string_view text, unsigned* major, unsigned* minor) {
  // Only the first dot splits the text, so "1.2.3" fails because "2.3" is not hex.
  size_t dot = text.find('.');
  return dot != std::string_view::npos && parseHex(text.substr(0, dot), major) &&
         parseHex(text.substr(dot + 1), minor);
}

// The registered version key to use: same major, minor >= asked, highest minor.
bool pickVersion(const RegistryTree& tree, const std::string& libKey, WORD major, WORD minor,
                 std::string* out) {
  const RegistryKey* lib = tree.find(libKey);
  if (lib == nullptr) return false;
  // Starts at -1 so that a matching minor of 0 still counts; long holds any unsigned minor.
  // Example: registered 1.0, 1.2, 1.5 and 2.0, asked (1, 1): 1.0 is too low, 1.2 and then 1.5 win,
  // 2.0 has the wrong major, so the result is "...\1.5" with the child's name as stored.
  long best = -1;
  for (const auto& [folded, child] : lib->children) {
    unsigned maj, min;
    if (parseVersion(child->name, &maj, &min) && maj == major && min >= minor &&
        static_cast<long>(min) > best) {
      best = min;
      *out = libKey + "\\" + child->name;
    }
  }
  return best >= 0;
}

// The module path registered for the locale: exact, primary language, neutral, else any.
bool pickModule(const RegistryTree& tree, const std::string& versionPath, LCID lcid, std::string* path) {
  // Example: lcid 0x409 tries key "409", then 0x409 & 0x3FF = 0x9, i.e. "9", then the neutral "0".
  for (LCID candidate : {lcid, lcid & 0x3FFu, 0u}) {
    if (SUCCEEDED(tree.getValue(versionPath + "\\" + hex(candidate) + "\\" + kPlatformKey, "", path)))
      return true;
  }
  // versionPath must name an existing key, as pickVersion's result does. Any other locale is taken
  // in the children's order, and the first one with a platform value wins.
  const RegistryKey* version = tree.find(versionPath);
  for (const auto& [folded, child] : version->children) {
    if (SUCCEEDED(tree.getValue(versionPath + "\\" + child->name + "\\" + kPlatformKey, "", path)))
      return true;
  }
  return false;
}

// Splits a trailing "\<digits>" resource id off a registered module path.
void splitResource(std::string* path, UINT* id) {
  *id = 1;
  // A registered value has the form "<module>\<id>" only when the id is not 1; the module path
  // itself uses '/', so the last backslash marks the id. Example: "/opt/a/lib.so\3" becomes
  // "/opt/a/lib.so" with id 3.
  size_t slash = path->rfind('\\');
  if (slash == std::string::npos || slash + 1 == path->size()) return;
  std::string digits = path->substr(slash + 1);
  // With at most 9 digits, stoul cannot throw and the value fits a UINT. A non-digit or an
  // over-long suffix leaves the path whole with id 1.
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return;
  *id = static_cast<UINT>(std::stoul(digits));
  path->resize(slash);
}

}  // namespace

HRESULT registerTypeLib(Registry& registry, const TypeLibDesc& desc, const std::string& modulePath,
                        UINT resourceId) {
  // An empty module path is rejected before anything is written.
  if (modulePath.empty()) return E_INVALIDARG;
  const std::string libid = formatGuid(desc.libid);
  const std::string version = versionKey(desc.majorVersion, desc.minorVersion);
  const std::string base = "TypeLib\\" + libid + "\\" + version;
  size_t slash = modulePath.rfind('/');
  // Everything before the last '/' becomes HELPDIR; a path with no slash gives an empty folder.
  std::string folder = slash == std::string::npos ? std::string() : modulePath.substr(0, slash);
  // Id 1 is left off because splitResource assumes 1 when no suffix is present.
  std::string registered = modulePath + (resourceId == 1 ? std::string() : "\\" + std::to_string(resourceId));
  std::string help = narrow(desc.help);
  // The hr chain makes each write run only while every earlier one succeeded, and the first
  // failure is the callback's result.
  return registry.update([&](RegistryTree& t) {
    // The version key's default value is the help string, or the name when help is missing or not
    // valid UTF-16.
    HRESULT hr = t.setValue(base, "", help.empty() ? narrow(desc.name) : help);
    if (SUCCEEDED(hr)) hr = t.setValue(base + "\\FLAGS", "", "0");
    if (SUCCEEDED(hr)) hr = t.setValue(base + "\\HELPDIR", "", folder);
    if (SUCCEEDED(hr)) hr = t.setValue(base + "\\" + hex(desc.lcid) + "\\" + kPlatformKey, "", registered);
    // Each interface records its owning libid and version; unregisterTypeLib matches interfaces by
    // exactly these two values.
    for (const InterfaceDesc* i : desc.interfaces) {
      const std::string key = "Interface\\" + formatGuid(i->iid);
      if (SUCCEEDED(hr)) hr = t.setValue(key, "", narrow(i->name));
      if (SUCCEEDED(hr)) hr = t.setValue(key + "\\ProxyStubClsid32", "", formatGuid(CLSID_PSOAInterface));
      if (SUCCEEDED(hr)) hr = t.setValue(key + "\\TypeLib", "", libid);
      if (SUCCEEDED(hr)) hr = t.setValue(key + "\\TypeLib", "Version", version);
    }
    return hr;
  });
}

HRESULT unregisterTypeLib(Registry& registry, REFGUID libidGuid, WORD major, WORD minor) {
  const std::string libid = formatGuid(libidGuid);
  const std::string version = versionKey(major, minor);
  return registry.update([&](RegistryTree& t) {
    t.deleteKey("TypeLib\\" + libid + "\\" + version);
    const RegistryKey* lib = t.find("TypeLib\\" + libid);
    // The library key is removed only once no version keys remain under it.
    if (lib != nullptr && lib->children.empty()) t.deleteKey("TypeLib\\" + libid);
    std::vector<std::string> interfaces;
    // Only interfaces whose TypeLib and Version values both match (ASCII case ignored) are
    // deleted, so interfaces of other versions stay. The callback returns S_OK whatever the
    // deletes report.
    if (SUCCEEDED(t.enumSubkeys("Interface", &interfaces))) {
      for (const std::string& iid : interfaces) {
        std::string owner, ownerVersion;
        const std::string key = "Interface\\" + iid;
        if (SUCCEEDED(t.getValue(key + "\\TypeLib", "", &owner)) && equalsNoCase(owner, libid) &&
            SUCCEEDED(t.getValue(key + "\\TypeLib", "Version", &ownerVersion)) &&
            equalsNoCase(ownerVersion, version)) {
          t.deleteKey(key);
        }
      }
    }
    return S_OK;
  });
}

HRESULT loadRegTypeLib(Registry& registry, REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  RegistryTree tree;
  // Lookup works on a snapshot of the tree read here.
  HRESULT hr = registry.read(&tree);
  if (FAILED(hr)) return hr;
  std::string versionPath, path;
  if (!pickVersion(tree, "TypeLib\\" + formatGuid(libid), major, minor, &versionPath) ||
      !pickModule(tree, versionPath, lcid, &path)) {
    return TYPE_E_LIBNOTREGISTERED;
  }
  UINT resourceId;
  // The resource suffix is split off before dlopen so that it is not part of the file name.
  splitResource(&path, &resourceId);
  void* module = ::dlopen(path.c_str(), RTLD_NOW);
  if (module == nullptr) return TYPE_E_CANTLOADLIBRARY;
  auto resource = reinterpret_cast<TypeLibResourceFn>(::dlsym(module, kTypeLibResourceSymbol));
  const TypeLibDesc* desc = resource ? resource(resourceId) : nullptr;
  // desc comes from the loaded module, so the copy is made before dlclose. A missing export, a
  // null descriptor or a different libid all give TYPE_E_CANTLOADLIBRARY.
  hr = (desc != nullptr && desc->libid == libid) ? createTypeLibCopy(*desc, out) : TYPE_E_CANTLOADLIBRARY;
  ::dlclose(module);
  return hr;
}

// These overloads use a default-constructed Registry.
HRESULT registerTypeLib(const TypeLibDesc& desc, const std::string& modulePath, UINT resourceId) {
  Registry registry;
  return registerTypeLib(registry, desc, modulePath, resourceId);
}

HRESULT unregisterTypeLib(REFGUID libid, WORD major, WORD minor) {
  Registry registry;
  return unregisterTypeLib(registry, libid, major, minor);
}

HRESULT loadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** out) {
  Registry registry;
  return loadRegTypeLib(registry, libid, major, minor, lcid, out);
}

}  // namespace veld::com
