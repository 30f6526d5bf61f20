// The type library VELD_J2CBLib (resource 1 of the module): IConvertJ2CB, ICallback and the
// ConvertJ2CB coclass with their identifiers, flags, members, dispatch identifiers, vtable slots
// and help strings.
#pragma once

#include "platform/com/typelib_desc.h"

namespace veld::conversion::com {

extern const veld::com::InterfaceDesc kConvertJ2CBInterface;
extern const veld::com::InterfaceDesc kCallbackInterface;
extern const veld::com::TypeLibDesc kTypeLibrary;

}  // namespace veld::conversion::com
