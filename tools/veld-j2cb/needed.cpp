// veld-j2cb needed DIR: whether the directory still holds an old catalog, as the registered
// ConvertJ2CB object answers.
#include <cstdio>
#include <filesystem>

#include "tools/veld-j2cb/com_host.h"
#include "tools/veld-j2cb/commands.h"

namespace veld::j2cb {

int RunNeeded(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "veld-j2cb: %s is not a directory\n", dir.c_str());
    return 2;
  }
  veld::com::ComPtr<IConvertJ2CB> converter;
  if (!CreateConverter(&converter)) return 1;
  char needed = 0;
  const HRESULT hr = converter->ConversionNeeded(DirectoryText(dir).get(), &needed);
  if (FAILED(hr)) {
    std::fprintf(stderr, "veld-j2cb: ConversionNeeded failed (0x%08X)\n", unsigned(hr));
    return 1;
  }
  std::printf("%d\n", needed ? 1 : 0);
  return 0;
}

}  // namespace veld::j2cb
