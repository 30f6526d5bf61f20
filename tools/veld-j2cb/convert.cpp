// veld-j2cb convert DIR: runs the conversion with a progress bar, then prints what it wrote.
#include <cstdio>
#include <filesystem>

#include "conversion/driver/driver.h"
#include "tools/veld-j2cb/commands.h"
#include "tools/veld-j2cb/new_catalog.h"
#include "tools/veld-j2cb/progress_bar.h"
#include "tools/veld-j2cb/text.h"

namespace veld::j2cb {

namespace {

void PrintSummary(const std::string& dir, const conversion::ConversionStats& stats) {
  using conversion::ConversionStats;
  std::printf("%-16s %10s %10s %9s\n", "pass", "rows", "skipped", "seconds");
  for (int pass = 0; pass < ConversionStats::kPassCount; ++pass) {
    std::printf("%-16s %10llu %10llu %9.3f\n", ConversionStats::PassName(pass),
                static_cast<unsigned long long>(stats.rows[pass]),
                static_cast<unsigned long long>(stats.duplicatesSkipped[pass]), stats.seconds[pass]);
  }
  std::printf("%-16s %10llu\n", "EXIF values", static_cast<unsigned long long>(stats.exifRows));
  std::printf("\n%-20s %10s\n", "table", "records");
  for (const auto& [table, count] : RecordCounts(dir)) std::printf("%-20s %10ld\n", table.c_str(), count);
  std::printf("\nconverted in %.3f s\n", stats.totalSeconds);
}

}  // namespace

int RunConvert(const std::string& dir) {
  conversion::ConvertJ2CB driver;
  char needed = 0;
  driver.ConversionNeeded(WideFromArgument(dir).c_str(), &needed);
  if (!needed) {
    const HRESULT hr = driver.Convert();  // finishes a conversion that was cut short, if any
    std::printf("nothing to convert: %s holds no %s\n", dir.c_str(), conversion::kSourceCatalogFile);
    if (hr != S_OK) std::fprintf(stderr, "veld-j2cb: %s\n", driver.LastError().c_str());
    return hr == S_OK ? 0 : 1;
  }
  HRESULT hr;
  {
    ProgressBar bar(stderr);
    driver.SetCallBack(&bar);
    hr = driver.Convert();
    driver.SetCallBack(nullptr);
  }
  if (hr != S_OK) {
    std::fprintf(stderr, "veld-j2cb: the conversion of %s failed (code %d, 0x%08X); the directory is as it was.\n%s\n",
                 dir.c_str(), int(hr), unsigned(hr), driver.LastError().c_str());
    return 1;
  }
  try {
    PrintSummary(dir, driver.Stats());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veld-j2cb: converted, but the new catalog cannot be read back: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace veld::j2cb
