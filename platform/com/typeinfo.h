// Type information served from static descriptions (typelib_desc.h): ITypeInfo objects for one
// interface or coclass. They answer GetIDsOfNames (member names compared without case, through a
// name table built once), GetNames, GetDocumentation, GetTypeAttr, GetFuncDesc and Invoke, which
// calls the member through the object's vtable slot with arguments converted from DISPPARAMS.
// Members not listed here answer E_NOTIMPL (GetTypeComp, GetVarDesc, GetDllEntry, AddressOfMember,
// CreateInstance, GetMops).
//
// Invoke converts, per parameter type: BSTR from VT_BSTR (or by reference); CHAR* from VT_BYREF
// with VT_I1 or VT_UI1, or, when a [retval] CHAR* is left out, a byte returned in pVarResult as
// VT_I1; an interface pointer from VT_UNKNOWN/VT_DISPATCH (queried for the declared interface and
// released after the call) or VT_EMPTY/VT_NULL/null for a null pointer; DOUBLE* from VT_R8 (by
// value or by reference) or another number by value. Failures: DISP_E_MEMBERNOTFOUND,
// DISP_E_BADPARAMCOUNT, DISP_E_NONAMEDARGS, DISP_E_TYPEMISMATCH (puArgErr names the rgvarg index),
// and DISP_E_EXCEPTION when the member fails (EXCEPINFO.scode holds its HRESULT).
//
// The objects are free-threaded: reference counts are atomic and all state is read-only.
#pragma once

#include "platform/com/typelib_desc.h"

namespace veld::com {

// Type information of one interface on its own (no containing library).
HRESULT createTypeInfo(const InterfaceDesc& desc, ITypeInfo** out);
// Type information of entry `index` of a library: its interfaces first, then its coclasses. `lib`
// is the ITypeLib that serves libDesc; it is held while the type information lives.
HRESULT createTypeInfo(const TypeLibDesc& libDesc, ITypeLib* lib, UINT index, ITypeInfo** out);

}  // namespace veld::com
