// veld-j2cb as a COM host: the ConvertJ2CB object created through the registry by its program
// identifier, Convert called through IDispatch so that a failure comes with its description, and
// the server module registered or unregistered through its own exports.
#pragma once

#include <string>

#include "conversion/com_module/interfaces.h"
#include "tools/veld-j2cb/activation.h"

namespace veld::j2cb {

// The object registered as VELD_J2CB.ConvertJ2CB; when the class is not registered, the one of
// the module that belongs to the program (activation.h), said once on standard error. False, with
// the reason on standard error, when it cannot be created.
bool CreateConverter(veld::com::ComPtr<IConvertJ2CB>* converter);
// Convert through IDispatch::Invoke: its HRESULT, and what it met when it failed.
HRESULT ConvertWithDescription(IConvertJ2CB* converter, std::string* description);
// The directory argument as the BSTR that ConversionNeeded takes.
veld::com::Bstr DirectoryText(const std::string& dir);

// veld-j2cb register|unregister [MODULE]: calls the module's DllRegisterServer or
// DllUnregisterServer against the registry VELD_REGISTRY names. Exit 0 or 1.
int RunRegister(const std::string& module, bool registering);

}  // namespace veld::j2cb
