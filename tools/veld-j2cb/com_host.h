// veld-j2cb as a COM host: the ConvertJ2CB object created through the registry by its program
// identifier, Convert called through IDispatch so that a failure comes with its description, and
// the server module registered or unregistered through its own exports.
#pragma once

#include <string>

#include "conversion/com_module/interfaces.h"

namespace veld::j2cb {

// The object registered as VELD_J2CB.ConvertJ2CB; false, with the reason on standard error, when
// it cannot be created (not registered: veld-j2cb register does it).
bool CreateConverter(veld::com::ComPtr<IConvertJ2CB>* converter);
// Convert through IDispatch::Invoke: its HRESULT, and what it met when it failed.
HRESULT ConvertWithDescription(IConvertJ2CB* converter, std::string* description);
// The directory argument as the BSTR that ConversionNeeded takes.
veld::com::Bstr DirectoryText(const std::string& dir);

// The module built with this program (${CMAKE_BINARY_DIR}/conversion/libVELD_J2CB.so).
std::string DefaultModule();
// veld-j2cb register|unregister [MODULE]: calls the module's DllRegisterServer or
// DllUnregisterServer against the registry VELD_REGISTRY names. Exit 0 or 1.
int RunRegister(const std::string& module, bool registering);

}  // namespace veld::j2cb
