// The class object of ConvertJ2CB. The module holds one reference on it for its whole life; the
// module is locked while anybody else holds one too (the count rises from 1 to 2) and unlocked
// when the count falls back to 1. CreateInstance makes ConvertJ2CB objects, aggregated or not;
// LockServer adds to or takes from the module's lock count.
#pragma once

#include "platform/com/unknown.h"

namespace veld::conversion::com {

// A new class object with its count at 1 (the module's reference); null when memory runs out.
IClassFactory* NewClassFactory();

}  // namespace veld::conversion::com
