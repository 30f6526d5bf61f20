// veld-j2cb convert DIR: runs the conversion through the registered ConvertJ2CB object with a
// progress bar, then prints what it wrote.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "conversion/driver/driver.h"
#include "tools/veld-j2cb/com_host.h"
#include "tools/veld-j2cb/commands.h"
#include "tools/veld-j2cb/new_catalog.h"
#include "tools/veld-j2cb/progress_bar.h"

namespace veld::j2cb {

namespace {

void PrintSummary(const std::string& dir, double seconds) {
  std::printf("%-20s %10s\n", "table", "records");
  for (const auto& [table, count] : RecordCounts(dir)) std::printf("%-20s %10ld\n", table.c_str(), count);
  std::printf("\nconverted in %.3f s\n", seconds);
}

}  // namespace

int RunConvert(const std::string& dir) {
  veld::com::ComPtr<IConvertJ2CB> converter;
  if (!CreateConverter(&converter)) return 1;
  char needed = 0;
  HRESULT hr = converter->ConversionNeeded(DirectoryText(dir).get(), &needed);
  std::string why;
  if (SUCCEEDED(hr) && !needed) {
    hr = ConvertWithDescription(converter.get(), &why);  // finishes a conversion that was cut short, if any
    std::printf("nothing to convert: %s holds no %s\n", dir.c_str(), conversion::kSourceCatalogFile);
    if (hr != S_OK) std::fprintf(stderr, "veld-j2cb: %s (0x%08X)\n", why.c_str(), unsigned(hr));
    return hr == S_OK ? 0 : 1;
  }
  const auto start = std::chrono::steady_clock::now();
  if (SUCCEEDED(hr)) {
    ProgressBar bar(stderr);
    converter->SetCallBack(&bar);
    hr = ConvertWithDescription(converter.get(), &why);
    converter->SetCallBack(nullptr);
  }
  if (hr != S_OK) {
    std::fprintf(
        stderr, "veld-j2cb: the conversion of %s failed (code %d, 0x%08X); the directory is as it was.\n%s\n",
        dir.c_str(), int(hr), unsigned(hr), why.c_str());
    return 1;
  }
  try {
    PrintSummary(dir, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veld-j2cb: converted, but the new catalog cannot be read back: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace veld::j2cb
