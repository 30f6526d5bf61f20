// The one translation of Win32 error numbers (GetLastError) into SysError, used by every Win32
// call of the OS layer. SysError carries the system's own numbers, so most pass through.
#pragma once

#include <cstdint>

#include "platform/env.h"

namespace veld::platform {

SysError win32Error(uint32_t err);
// win32Error(GetLastError()).
SysError lastWin32Error();

}  // namespace veld::platform
