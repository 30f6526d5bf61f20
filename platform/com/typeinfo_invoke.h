// Late-bound calls of a described member: argument conversion from DISPPARAMS and the call through
// the object's vtable slot by a small table of call shapes (one per parameter-type signature).
#pragma once

#include "platform/com/typelib_desc.h"

namespace veld::com {

// Calls `member` on `instance` (an interface pointer whose vtable holds the member's slot).
// `source` names the interface in EXCEPINFO. Results as described for Invoke in typeinfo.h.
HRESULT invokeMember(const MemberDesc& member, const char16_t* source, void* instance,
                     const DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

// Whether invokeMember can call a member of this signature.
bool canInvoke(const MemberDesc& member);

}  // namespace veld::com
