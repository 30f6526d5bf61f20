// In-memory registry keys: path splitting and validation, case-insensitive lookup, and the edits.
#include "platform/com/registry_tree.h"

#include "platform/com/utf.h"

namespace veld::com {

// Stores registry keys as a tree of RegistryKey nodes owned through unique_ptr. Children are keyed
// by their ASCII-folded name, so lookups ignore case while each node keeps the spelling it was
// created with. Every public operation first checks its path with splitPath. It then walks the
// path read-only through lookup, or, in createKey and setValue, creates missing nodes along the
// way. findValue maps an empty value name to the default value and finds any other name by a
// linear, case-insensitive scan of the values list.
const std::string* RegistryKey::findValue(std::string_view valueName) const {
  if (valueName.empty()) return defaultValue ? &*defaultValue : nullptr;
  for (const auto& [name, value] : values) {
    if (equalsNoCase(name, valueName)) return &value;
  }
  return nullptr;
}

RegistryTree::RegistryTree() : root_(std::make_unique<RegistryKey>()) { root_->name = "HKEY_CLASSES_ROOT"; }

bool RegistryTree::validName(std::string_view name) {
  for (char c : name) {
    // Rejects bytes below 0x20 and DEL. Empty names and backslashes pass here; callers decide
    // about those.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool RegistryTree::splitPath(std::string_view path, std::vector<std::string_view>* parts) {
  parts->clear();
  // The empty path has zero parts and means the root. "CLSID\X\Y" gives three parts, while "a\\b"
  // or "a\" fails on the empty component.
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view part =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || !validName(part)) return false;
    parts->push_back(part);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Returns the root for the empty path. It is const yet returns a mutable pointer, because root_ is
// a unique_ptr, and the edits below rely on that.
RegistryKey* RegistryTree::lookup(std::string_view path) const {
  std::vector<std::string_view> parts;
  if (!splitPath(path, &parts)) return nullptr;
  RegistryKey* key = root_.get();
  for (std::string_view part : parts) {
    auto it = key->children.find(foldAscii(part));
    if (it == key->children.end()) return nullptr;
    key = it->second.get();
  }
  return key;
}

const RegistryKey* RegistryTree::find(std::string_view path) const { return lookup(path); }

bool RegistryTree::keyExists(std::string_view path) const { return lookup(path) != nullptr; }

HRESULT RegistryTree::createKey(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!splitPath(path, &parts)) return E_INVALIDARG;
  RegistryKey* key = root_.get();
  for (std::string_view part : parts) {
    // operator[] inserts an empty slot that is filled at once. A key spelled differently, such as
    // "clsid" after "CLSID", reuses the existing node and keeps its first spelling.
    auto& slot = key->children[foldAscii(part)];
    if (!slot) {
      slot = std::make_unique<RegistryKey>();
      slot->name = std::string(part);
    }
    key = slot.get();
  }
  return S_OK;
}

HRESULT RegistryTree::setValue(std::string_view path, std::string_view name, std::string_view value) {
  // An empty path is refused, so the root never holds values. After createKey succeeds, lookup
  // cannot return null.
  if (path.empty() || !validName(name)) return E_INVALIDARG;
  HRESULT hr = createKey(path);
  if (FAILED(hr)) return hr;
  RegistryKey* key = lookup(path);
  if (name.empty()) {
    key->defaultValue = std::string(value);
    return S_OK;
  }
  // A name matched ignoring case keeps its original spelling and position in the list.
  for (auto& [n, v] : key->values) {
    if (equalsNoCase(n, name)) {
      v = std::string(value);
      return S_OK;
    }
  }
  key->values.emplace_back(std::string(name), std::string(value));
  return S_OK;
}

HRESULT RegistryTree::getValue(std::string_view path, std::string_view name, std::string* value) const {
  std::vector<std::string_view> parts;
  // The path is checked on its own, so a malformed path gives E_INVALIDARG rather than
  // REGDB_E_KEYMISSING.
  if (value == nullptr || !splitPath(path, &parts)) return E_INVALIDARG;
  const RegistryKey* key = lookup(path);
  const std::string* found = key ? key->findValue(name) : nullptr;
  if (found == nullptr) return REGDB_E_KEYMISSING;
  *value = *found;
  return S_OK;
}

HRESULT RegistryTree::deleteKey(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!splitPath(path, &parts) || parts.empty()) return E_INVALIDARG;
  std::string_view last = parts.back();
  // Trims the last component and its backslash to get the parent. For "A\B\C" (size 5), that is
  // substr(0, 5-1-1) = "A\B"; for "C", it is "", the root.
  RegistryKey* parent = lookup(path.substr(0, path.size() - last.size() - (parts.size() > 1 ? 1 : 0)));
  if (parent == nullptr) return S_FALSE;
  // Erasing the map entry destroys the whole subtree through unique_ptr.
  return parent->children.erase(foldAscii(last)) ? S_OK : S_FALSE;
}

HRESULT RegistryTree::deleteValue(std::string_view path, std::string_view name) {
  std::vector<std::string_view> parts;
  if (!splitPath(path, &parts) || !validName(name)) return E_INVALIDARG;
  RegistryKey* key = lookup(path);
  if (key == nullptr) return S_FALSE;
  if (name.empty()) {
    bool had = key->defaultValue.has_value();
    key->defaultValue.reset();
    return had ? S_OK : S_FALSE;
  }
  for (auto it = key->values.begin(); it != key->values.end(); ++it) {
    if (equalsNoCase(it->first, name)) {
      key->values.erase(it);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT RegistryTree::enumSubkeys(std::string_view path, std::vector<std::string>* names) const {
  std::vector<std::string_view> parts;
  if (names == nullptr || !splitPath(path, &parts)) return E_INVALIDARG;
  const RegistryKey* key = lookup(path);
  if (key == nullptr) return REGDB_E_KEYMISSING;
  names->clear();
  // The map's order is folded-name order, so the names come out sorted case-insensitively.
  for (const auto& [folded, child] : key->children) names->push_back(child->name);
  return S_OK;
}

}  // namespace veld::com
