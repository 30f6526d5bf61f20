// Arguments to wide text.
#include "tools/veld-j2cb/text.h"

#include "platform/codepage.h"

namespace veld::j2cb {

std::u16string WideFromArgument(const std::string& argument) {
  std::u16string wide;
  platform::narrowToWide(platform::defaultAnsiCodePage(), argument, &wide);
  return wide;
}

}  // namespace veld::j2cb
