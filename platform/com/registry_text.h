// The registry file's text form. Example:
//
//   VELD-REGISTRY 1
//   ; comment lines start with ';'
//
//   [HKEY_CLASSES_ROOT\CLSID\{84523918-F531-450B-BAEF-1FC7C55A3C82}]
//   @="ConvertJ2CB Class"
//   "ThreadingModel"="Apartment"
//
// The first line other than blanks and comments is the format line "VELD-REGISTRY 1". Each key
// is one "[HKEY_CLASSES_ROOT\path]" line with its path as written; the lines after it until the
// next key line are its values: @="..." is the default value, "name"="..." a named one. In quoted
// text \\ stands for a backslash, \" for a quote, \xHH for a byte (used for control characters);
// everything else, UTF-8 included, is literal. Keys are written depth first in case-insensitive
// name order, every key on its own line (empty keys too).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/registry_tree.h"

namespace veld::com {

std::string formatRegistry(const RegistryTree& tree);
// Parses text into *tree (which should be empty). False for malformed text, with *error naming
// the line and the fault; a text of blanks only is an empty registry.
bool parseRegistry(std::string_view text, RegistryTree* tree, std::string* error);

}  // namespace veld::com
