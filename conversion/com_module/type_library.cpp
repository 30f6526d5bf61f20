// The description of VELD_J2CBLib that the module serves in place of a compiled type library.
#include "conversion/com_module/type_library.h"

#include "conversion/com_module/interfaces.h"

namespace veld::conversion::com {

namespace {

using veld::com::CoclassDesc;
using veld::com::InterfaceDesc;
using veld::com::MemberDesc;
using veld::com::ParamDesc;
using veld::com::ParamType;

// Both interfaces are dual and OLE-automation compatible. IConvertJ2CB additionally carries
// TYPEFLAG_FDISPATCHABLE.
constexpr WORD kDualAutomation = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;

// This matches ConvertJ2CB::ConversionNeeded(const char16_t* dbDir, char* needed). The directory
// comes in as a BSTR, and the flag goes out as the [out, retval] char pointer.
const ParamDesc kConversionNeededParams[] = {
    {u"dbDir", ParamType::bstr, PARAMFLAG_FIN},
    {u"needed", ParamType::charPtr, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL},
};
const ParamDesc kSetCallBackParams[] = {
    {u"pCallBack", ParamType::interfacePtr, PARAMFLAG_FIN, &IID_ICallback},
};
const ParamDesc kUpdateProgressParams[] = {
    {u"percentComplete", ParamType::doublePtr, PARAMFLAG_FIN},
};

// The vtable slots start at 7 because a dual interface puts IUnknown's three methods and
// IDispatch's four in slots 0 to 6.
const MemberDesc kConvertJ2CBMembers[] = {
    {u"Convert", DISPID_Convert, u"method Convert", 7, {}},
    {u"ConversionNeeded", DISPID_ConversionNeeded, u"method ConversionNeeded", 8, kConversionNeededParams},
    {u"SetCallBack", DISPID_SetCallBack, u"method SetCallBack", 9, kSetCallBackParams},
};
// ICallback derives from IUnknown alone, so UpdateProgress takes slot 3, as callback.h lays it
// out.
const MemberDesc kCallbackMembers[] = {
    {u"UpdateProgress", DISPID_UpdateProgress, u"method UpdateProgress", 3, kUpdateProgressParams},
};

// Both interfaces are described, but only ConvertJ2CB is a coclass. ICallback has no class here.
const InterfaceDesc* const kInterfaces[] = {&kConvertJ2CBInterface, &kCallbackInterface};
const CoclassDesc kCoclasses[] = {
    {u"ConvertJ2CB", CLSID_ConvertJ2CB, u"ConvertJ2CB Class", &kConvertJ2CBInterface},
};

}  // namespace

const InterfaceDesc kConvertJ2CBInterface = {u"IConvertJ2CB",
                                             IID_IConvertJ2CB,
                                             u"IConvertJ2CB Interface",
                                             kDualAutomation | TYPEFLAG_FDISPATCHABLE,
                                             true,
                                             kConvertJ2CBMembers};
const InterfaceDesc kCallbackInterface = {u"ICallback",    IID_ICallback, u"ICallback Interface",
                                          kDualAutomation, false,         kCallbackMembers};
// The library is version 1.0 with locale 0x409. CachedTypeInfo loads the registered library by
// LIBID and these major and minor numbers, so they must match what registration wrote.
const veld::com::TypeLibDesc kTypeLibrary = {
    u"VELD_J2CBLib", LIBID_VELD_J2CBLib, 1, 0, 0x409, u"VELD_J2CB 1.0 Type Library", kInterfaces, kCoclasses};

}  // namespace veld::conversion::com
