// The registry's content in memory: a tree of keys under HKEY_CLASSES_ROOT, each with an optional
// default value, named string values and subkeys. Key and value names compare case-insensitively
// (ASCII letters) and keep the spelling they were first written with. Paths are relative to
// HKEY_CLASSES_ROOT, components separated by '\'; the empty path is the root itself.
//
// Not thread-safe; Registry (registry.h) loads, edits and stores it under the file lock.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/com_types.h"

namespace veld::com {

struct RegistryKey {
  std::string name;  // as first written
  std::optional<std::string> defaultValue;
  std::vector<std::pair<std::string, std::string>> values;       // named values, in the order first set
  std::map<std::string, std::unique_ptr<RegistryKey>> children;  // by folded name, so sorted

  const std::string* findValue(std::string_view valueName) const;
  bool empty() const { return !defaultValue && values.empty() && children.empty(); }
};

// Results: S_OK; E_INVALIDARG for a malformed path or name (empty component, control characters,
// a value on the root); REGDB_E_KEYMISSING when a key or value to read is absent; S_FALSE when a
// key or value to delete is already absent.
class RegistryTree {
 public:
  RegistryTree();
  HRESULT createKey(std::string_view path);
  // An empty name sets the key's default value; creates the key and its parents when missing.
  HRESULT setValue(std::string_view path, std::string_view name, std::string_view value);
  HRESULT getValue(std::string_view path, std::string_view name, std::string* value) const;
  HRESULT deleteKey(std::string_view path);  // with all its subkeys
  HRESULT deleteValue(std::string_view path, std::string_view name);
  // Subkey names as written, in case-insensitive order.
  HRESULT enumSubkeys(std::string_view path, std::vector<std::string>* names) const;
  bool keyExists(std::string_view path) const;
  // Null when absent or the path is malformed.
  const RegistryKey* find(std::string_view path) const;
  const RegistryKey& root() const { return *root_; }

  // Splits a path into its components; false when it is malformed.
  static bool splitPath(std::string_view path, std::vector<std::string_view>* parts);
  static bool validName(std::string_view name);

 private:
  RegistryKey* lookup(std::string_view path) const;
  std::unique_ptr<RegistryKey> root_;
};

}  // namespace veld::com
