// Looking up the module's registration scripts and string table by resource id.
#include "conversion/com_module/resources.h"

namespace veld::conversion::com {

std::string_view RegistryScript(UINT id) {
  switch (id) {
    case kConvertJ2CBScriptId:
      return kConvertJ2CBScript;
    case kCallbackScriptId:
      return kCallbackScript;
    default:
      return {};
  }
}

std::u16string_view StringResource(UINT id) { return id == kProjectNameId ? u"VELD_J2CB" : u""; }

}  // namespace veld::conversion::com
