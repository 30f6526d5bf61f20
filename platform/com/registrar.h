// The registrar: applies a registration script (syntax in registrar_script.h) to the registry in
// register or unregister mode, as one locked change of the registry file.
//
// Register: each key is created (a ForceRemove key is deleted with its subkeys first, a Delete key
// is only deleted), its default value and 'val' values are set, then its subkeys follow.
// Unregister: a ForceRemove key is deleted whole; otherwise the subkeys are unregistered first,
// then the values the script sets are removed (the default value too, except on a NoRemove key),
// and the key is deleted when nothing is left in it; a NoRemove key is never deleted and a Delete
// key is left alone.
//
// Results: S_OK; DISP_E_EXCEPTION for a malformed script (lastError says where; nothing is
// written); the registry's REGDB_E_* codes otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/registrar_script.h"
#include "platform/com/registry.h"

namespace veld::com {

class Registrar {
 public:
  explicit Registrar(Registry& registry) : registry_(registry) {}
  // %name% in scripts becomes value (e.g. "MODULE" -> the module's full path).
  void addReplacement(std::string_view name, std::string_view value);
  HRESULT registerScript(std::string_view script) { return apply(script, true); }
  HRESULT unregisterScript(std::string_view script) { return apply(script, false); }
  const std::string& lastError() const { return lastError_; }

  // The same edits on a tree in memory, for callers that group them with others in one change.
  static HRESULT registerKeys(RegistryTree& tree, const std::string& parent,
                              const std::vector<ScriptKey>& keys);
  static HRESULT unregisterKeys(RegistryTree& tree, const std::string& parent,
                                const std::vector<ScriptKey>& keys);

 private:
  HRESULT apply(std::string_view script, bool registering);

  Registry& registry_;
  ScriptReplacements replacements_;
  std::string lastError_;
};

}  // namespace veld::com
