// veld-j2cb convert [--merge-duplicates] [--report FILE] DIR: runs the conversion through the
// registered ConvertJ2CB object with a progress bar (with --merge-duplicates, which the object's
// interface cannot ask for, through the conversion driver in this process), then prints what it
// wrote and a summary of the report. The report of a conversion through the object is the check of
// the renamed old catalog, which runs the same passes without writing.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "conversion/driver/driver.h"
#include "tools/cli/cli.h"
#include "tools/veld-j2cb/com_host.h"
#include "tools/veld-j2cb/commands.h"
#include "tools/veld-j2cb/new_catalog.h"
#include "tools/veld-j2cb/progress_bar.h"
#include "tools/veld-j2cb/report_output.h"
#include "tools/veld-j2cb/text.h"

namespace veld::j2cb {

namespace {

void PrintCounts(const std::string& dir, double seconds) {
  std::printf("%-20s %10s\n", "table", "records");
  for (const auto& [table, count] : RecordCounts(dir)) std::printf("%-20s %10ld\n", table.c_str(), count);
  std::printf("\nconverted in %.3f s\n", seconds);
}

int Failed(const std::string& dir, HRESULT hr, const std::string& why) {
  std::fprintf(stderr,
               "veld-j2cb: the conversion of %s failed (code %d, 0x%08X); the directory is as it was.\n%s\n",
               dir.c_str(), int(hr), unsigned(hr), why.c_str());
  return 1;
}

// Through the registered object; the report comes from the check of the renamed old catalog.
int ConvertThroughObject(const ConvertOptions& o, std::optional<conversion::ConversionReport>* report) {
  veld::com::ComPtr<IConvertJ2CB> converter;
  if (!CreateConverter(&converter)) return 1;
  char needed = 0;
  HRESULT hr = converter->ConversionNeeded(DirectoryText(o.dir).get(), &needed);
  std::string why;
  if (SUCCEEDED(hr) && !needed) {
    hr = ConvertWithDescription(converter.get(), &why);  // finishes a conversion that was cut short, if any
    std::printf("nothing to convert: %s holds no %s\n", o.dir.c_str(), conversion::kSourceCatalogFile);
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
  if (hr != S_OK) return Failed(o.dir, hr, why);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintCounts(o.dir, seconds);
  conversion::ConvertJ2CB::CheckResult result;
  const auto checked = CheckCatalogFile(o.dir + "/ImageCatalog.orig", &result);
  if (result == conversion::ConvertJ2CB::kCheckUnreadable) {
    std::fprintf(stderr, "veld-j2cb: converted, but the renamed old catalog cannot be read for the report: %s\n",
                 checked->LastError().c_str());
    return 1;
  }
  report->emplace(checked->Report());
  return 0;
}

// Through the driver in this process, merging duplicates; the report is the conversion's own.
int ConvertMerging(const ConvertOptions& o, std::optional<conversion::ConversionReport>* report) {
  conversion::ConvertJ2CB driver;
  driver.SetMergeDuplicates(true);
  char needed = 0;
  const std::u16string wide = WideFromArgument(o.dir);
  driver.ConversionNeeded(wide.c_str(), &needed);
  if (!needed) {
    const HRESULT hr = driver.Convert();
    std::printf("nothing to convert: %s holds no %s\n", o.dir.c_str(), conversion::kSourceCatalogFile);
    return hr == S_OK ? 0 : Failed(o.dir, hr, driver.LastError());
  }
  const auto start = std::chrono::steady_clock::now();
  ProgressBar bar(stderr);
  driver.SetCallBack(&bar);
  const HRESULT hr = driver.Convert();
  driver.SetCallBack(nullptr);
  if (hr != S_OK) return Failed(o.dir, hr, driver.LastError());
  PrintCounts(o.dir, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  report->emplace(driver.Report());
  return 0;
}

}  // namespace

int RunConvert(const ConvertOptions& o) {
  std::optional<ReportFile> file;
  if (!o.reportFile.empty()) {
    file.emplace(o.reportFile);
    std::string why;
    if (!file->Claim(&why)) {
      std::fprintf(stderr, "veld-j2cb: the report cannot be written to %s (%s); nothing was converted\n",
                   o.reportFile.c_str(), why.c_str());
      return 1;
    }
  }
  std::optional<conversion::ConversionReport> report;
  int status = 1;
  try {
    status = o.mergeDuplicates ? ConvertMerging(o, &report) : ConvertThroughObject(o, &report);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veld-j2cb: converted, but the new catalog cannot be read back: %s\n", e.what());
    return 1;
  }
  if (!report) return status;
  PrintReportSummary(*report);
  if (file) {
    std::string why;
    if (!file->Write(*report, &why)) {
      std::fprintf(stderr, "veld-j2cb: converted, but the report cannot be written to %s (%s)\n",
                   o.reportFile.c_str(), why.c_str());
      return 1;
    }
    std::printf("report written to %s\n", o.reportFile.c_str());
  }
  return status;
}

int RunConvertArguments(const cli::Tool& tool, const std::vector<std::string>& args) {
  ConvertOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--merge-duplicates") {
      o.mergeDuplicates = true;
    } else if (args[i] == "--report" && i + 1 < args.size()) {
      o.reportFile = args[++i];
    } else if (o.dir.empty() && !args[i].empty() && args[i][0] != '-') {
      o.dir = args[i];
    } else {
      return cli::UsageError(tool, "convert: unexpected argument \"" + args[i] + "\"");
    }
  }
  if (o.dir.empty()) return cli::UsageError(tool, "convert takes one directory");
  if (const std::string why = cli::NotADirectory(o.dir); !why.empty()) return cli::Failure(tool.name, o.dir, why);
  return RunConvert(o);
}

}  // namespace veld::j2cb
