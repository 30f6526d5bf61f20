// The module's resources: the type library (id 1), the registration scripts of ConvertJ2CB (102)
// and of the unserved Callback class (103), and the string table (104, the project name). The
// scripts are the .rgs files of this folder, compiled in at build time.
#pragma once

#include <string_view>

#include "platform/com/com_types.h"

namespace veld::conversion::com {

inline constexpr UINT kTypeLibResourceId = 1;
inline constexpr UINT kConvertJ2CBScriptId = 102;
inline constexpr UINT kCallbackScriptId = 103;
inline constexpr UINT kProjectNameId = 104;

// The registration script with that id; empty when there is none.
std::string_view RegistryScript(UINT id);
// The string table entry with that id; empty when there is none.
std::u16string_view StringResource(UINT id);

// Set by the generated source: the texts of the two scripts.
extern const std::string_view kConvertJ2CBScript;
extern const std::string_view kCallbackScript;

}  // namespace veld::conversion::com
