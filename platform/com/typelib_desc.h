// Static descriptions of type libraries: what a module compiles in place of a binary type library
// resource. A library lists its interfaces (name, IID, help string, flags, members) and coclasses;
// a member lists its dispatch identifier, help string, vtable slot and parameters. TypeInfo and
// TypeLib (typeinfo.h, typelib.h) serve these through ITypeInfo and ITypeLib.
//
// A module makes its libraries loadable by exporting
//   extern "C" const veld::com::TypeLibDesc* VeldTypeLibResource(UINT id);
// returning the library with resource id `id` (1 for the first) or null.
#pragma once

#include <span>

#include "platform/com/dispatch.h"

namespace veld::com {

// The parameter types a member may take; Invoke converts arguments for exactly these.
enum class ParamType : uint8_t {
  bstr,          // BSTR, passed by value
  charPtr,       // CHAR*, usually [out, retval]: a single byte
  interfacePtr,  // a pointer to the interface named by ParamDesc::iid (or IUnknown)
  doublePtr,     // DOUBLE*, [in]
};

struct ParamDesc {
  const char16_t* name;
  ParamType type;
  USHORT flags;              // PARAMFLAG_FIN, PARAMFLAG_FOUT, PARAMFLAG_FRETVAL
  const IID* iid = nullptr;  // interfacePtr: the interface expected (null: IUnknown)
};

struct MemberDesc {
  const char16_t* name;
  DISPID dispid;
  const char16_t* help;
  UINT slot;  // vtable index, counting IUnknown's three (and IDispatch's four) slots
  std::span<const ParamDesc> params;
};

struct InterfaceDesc {
  const char16_t* name;
  IID iid;
  const char16_t* help;
  WORD typeFlags;      // TYPEFLAG_FDUAL, TYPEFLAG_FOLEAUTOMATION, ...
  bool dispatchBased;  // derives from IDispatch (else directly from IUnknown)
  std::span<const MemberDesc> members;
};

struct CoclassDesc {
  const char16_t* name;
  CLSID clsid;
  const char16_t* help;
  const InterfaceDesc* defaultInterface;
};

struct TypeLibDesc {
  const char16_t* name;
  GUID libid;
  WORD majorVersion;
  WORD minorVersion;
  LCID lcid;
  const char16_t* help;
  std::span<const InterfaceDesc* const> interfaces;
  std::span<const CoclassDesc> coclasses;
};

using TypeLibResourceFn = const TypeLibDesc* (*)(UINT id);
inline constexpr const char* kTypeLibResourceSymbol = "VeldTypeLibResource";

}  // namespace veld::com
