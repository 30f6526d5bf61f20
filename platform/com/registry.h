// The file-backed HKEY_CLASSES_ROOT. The registry lives in one text file (format in
// registry_text.h) at the path in VELD_REGISTRY, else $XDG_CONFIG_HOME/veld/registry.txt, else
// $HOME/.config/veld/registry.txt. Reads take a snapshot of the file; every change is a
// read-modify-write under an exclusive flock on the sidecar "<file>.lock", written to a temporary
// file in the same folder, fsynced and renamed over the old file, so the file is never seen half
// written and concurrent writers (threads or processes) serialise without losing each other's keys.
//
// Results: REGDB_E_READREGDB when the file cannot be read or does not parse (it is then never
// overwritten), REGDB_E_WRITEREGDB when it cannot be written, otherwise those of RegistryTree.
// A Registry object is used by one thread at a time; separate objects may share one file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/registry_tree.h"

namespace veld::com {

class Registry {
 public:
  // The file the environment names, read on every call; empty when nothing names one.
  static std::string defaultPath();

  Registry() : Registry(defaultPath()) {}
  explicit Registry(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  // What went wrong in the last failing call, for messages ("<path>: line 3: ...").
  const std::string& lastError() const { return lastError_; }

  // Loads the current content; a missing file is an empty registry.
  HRESULT read(RegistryTree* tree);
  // Applies edit to the current content under the lock and stores the result when edit succeeds
  // (its failure is returned and nothing is written). Creates the file's folder when missing.
  HRESULT update(const std::function<HRESULT(RegistryTree&)>& edit);

  HRESULT createKey(std::string_view key);
  HRESULT setValue(std::string_view key, std::string_view name, std::string_view value);
  HRESULT getValue(std::string_view key, std::string_view name, std::string* value);
  HRESULT deleteKey(std::string_view key);
  HRESULT deleteValue(std::string_view key, std::string_view name);
  HRESULT enumSubkeys(std::string_view key, std::vector<std::string>* names);
  bool keyExists(std::string_view key);

 private:
  HRESULT fail(HRESULT hr, const std::string& what);
  HRESULT load(RegistryTree* tree, std::string* text, bool* exists);
  HRESULT store(const std::string& text);

  std::string path_;
  std::string lastError_;
};

}  // namespace veld::com
