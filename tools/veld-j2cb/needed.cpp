// veld-j2cb needed DIR: whether the directory still holds an old catalog.
#include <cstdio>
#include <filesystem>

#include "conversion/driver/driver.h"
#include "tools/veld-j2cb/commands.h"
#include "tools/veld-j2cb/text.h"

namespace veld::j2cb {

int RunNeeded(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "veld-j2cb: %s is not a directory\n", dir.c_str());
    return 2;
  }
  conversion::ConvertJ2CB driver;
  char needed = 0;
  driver.ConversionNeeded(WideFromArgument(dir).c_str(), &needed);
  std::printf("%d\n", needed ? 1 : 0);
  return 0;
}

}  // namespace veld::j2cb
