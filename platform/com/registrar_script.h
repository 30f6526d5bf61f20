// Registration scripts: the text form that describes keys and values under a registry root, and
// its parsed tree. Syntax:
//
//   script   := { [flag] root '{' { item } '}' }          root: HKCR or HKEY_CLASSES_ROOT
//   item     := 'val' name '=' 's' text                    a named string value of the key
//             | [flag] name [ '=' 's' text ] [ '{' { item } '}' ]
//   flag     := NoRemove | ForceRemove | Delete
//
// Tokens are separated by white space; '{', '}' and '=' stand alone (so "{84523918-...}" is a
// name). A name or text may be quoted with single quotes, a quote inside doubled (''); quote a
// name that equals a keyword. Keywords and the value type letter are case-insensitive; only
// string values ('s') are supported. %NAME% inside any name or text is replaced from the
// replacement map (names case-insensitive, %% is a percent sign) after the text is split into
// tokens, so a replacement may hold quotes or spaces.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veld::com {

enum class ScriptFlag { none, noRemove, forceRemove, remove };

struct ScriptKey {
  std::string name;
  ScriptFlag flag = ScriptFlag::none;
  std::optional<std::string> defaultValue;
  std::vector<std::pair<std::string, std::string>> values;  // 'val' entries
  std::vector<ScriptKey> subkeys;
  int line = 0;
};

// Replacement names are stored folded (lower-case ASCII).
using ScriptReplacements = std::map<std::string, std::string>;

// Parses a script into its root keys' items (the roots are all HKEY_CLASSES_ROOT, so their items
// are returned in order). False with *error ("line N: ...") for a malformed script.
bool parseScript(std::string_view text, const ScriptReplacements& replacements, std::vector<ScriptKey>* keys,
                 std::string* error);

}  // namespace veld::com
