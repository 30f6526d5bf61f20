// Text at veld-j2cb's edges: a command-line argument (narrow, in the system's code page) as the
// wide directory the driver takes.
#pragma once

#include <string>

namespace veld::j2cb {

std::u16string WideFromArgument(const std::string& argument);

}  // namespace veld::j2cb
