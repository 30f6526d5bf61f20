// Applying parsed registration scripts: the register and unregister walks over the key tree.
#include "platform/com/registrar.h"

#include "platform/com/utf.h"

namespace veld::com {

namespace {

// An empty parent means the root: join("", "CLSID") is "CLSID", and join("CLSID", "{...}") is
// "CLSID\{...}".
std::string join(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "\\" + name;
}

}  // namespace

void Registrar::addReplacement(std::string_view name, std::string_view value) {
  // Names are stored case-folded, so %Module% and %MODULE% match. Adding the same name again
  // replaces its value.
  replacements_[foldAscii(name)] = std::string(value);
}

HRESULT Registrar::registerKeys(RegistryTree& tree, const std::string& parent,
                                const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& key : keys) {
    std::string path = join(parent, key.name);
    HRESULT hr = S_OK;
    // Delete and ForceRemove both delete first. A Delete key stops here, and its failure aborts
    // the walk.
    if (key.flag == ScriptFlag::remove || key.flag == ScriptFlag::forceRemove) hr = tree.deleteKey(path);
    if (key.flag == ScriptFlag::remove) {
      if (FAILED(hr)) return hr;
      continue;
    }
    if (SUCCEEDED(hr)) hr = tree.createKey(path);
    if (SUCCEEDED(hr) && key.defaultValue) hr = tree.setValue(path, "", *key.defaultValue);
    // Values are set in script order, and the loop stops at the first failure.
    for (size_t i = 0; SUCCEEDED(hr) && i < key.values.size(); ++i) {
      hr = tree.setValue(path, key.values[i].first, key.values[i].second);
    }
    // Subkeys come after the key's own values. The first failure anywhere below returns straight
    // up, leaving the remaining keys untouched.
    if (SUCCEEDED(hr)) hr = registerKeys(tree, path, key.subkeys);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT Registrar::unregisterKeys(RegistryTree& tree, const std::string& parent,
                                  const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& key : keys) {
    std::string path = join(parent, key.name);
    // A key that is absent is skipped together with everything the script lists beneath it.
    if (key.flag == ScriptFlag::remove || !tree.keyExists(path)) continue;
    HRESULT hr = S_OK;
    if (key.flag == ScriptFlag::forceRemove) {
      hr = tree.deleteKey(path);
    } else {
      // Subkeys go first, so the key can be empty by the time its own emptiness is checked.
      hr = unregisterKeys(tree, path, key.subkeys);
      for (size_t i = 0; SUCCEEDED(hr) && i < key.values.size(); ++i)
        hr = tree.deleteValue(path, key.values[i].first);
      if (SUCCEEDED(hr) && key.defaultValue && key.flag != ScriptFlag::noRemove)
        hr = tree.deleteValue(path, "");
      const RegistryKey* left = tree.find(path);
      // A key still holding anything the script did not set, such as an extra value, survives.
      if (SUCCEEDED(hr) && key.flag != ScriptFlag::noRemove && left != nullptr && left->empty()) {
        hr = tree.deleteKey(path);
      }
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT Registrar::apply(std::string_view script, bool registering) {
  std::vector<ScriptKey> keys;
  std::string error;
  // Parsing happens before the registry is touched, so a malformed script writes nothing.
  if (!parseScript(script, replacements_, &keys, &error)) {
    lastError_ = "registration script: " + error;
    return DISP_E_EXCEPTION;
  }
  HRESULT hr = registry_.update([&](RegistryTree& tree) {
    return registering ? registerKeys(tree, "", keys) : unregisterKeys(tree, "", keys);
  });
  lastError_ = FAILED(hr) ? registry_.lastError() : std::string();
  // Any success code, S_FALSE included, is reported as S_OK.
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace veld::com
