// The report's check of a file, its summary and its JSON file.
#include "tools/veld-j2cb/report_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/veld-j2cb/text.h"

namespace veld::j2cb {

std::unique_ptr<conversion::ConvertJ2CB> CheckCatalogFile(const std::string& catalogFile,
                                                          conversion::ConvertJ2CB::CheckResult* result,
                                                          size_t examplesPerKind, bool mergeDuplicates) {
  // The driver is returned, not discarded, so the caller can read its Report() and LastError()
  // after the check.
  auto driver = std::make_unique<conversion::ConvertJ2CB>();
  driver->SetReportExamples(examplesPerKind);
  driver->SetMergeDuplicates(mergeDuplicates);
  *result = driver->CheckFile(catalogFile);
  return driver;
}

void PrintReportSummary(const conversion::ConversionReport& report) {
  if (report.empty()) return;
  std::fflush(stdout);
  std::fprintf(stderr,
               "\nthe old catalog's data was altered where the new catalog cannot hold it as it was:\n%s",
               report.Summary().c_str());
}

bool ReportFile::Claim(std::string* why) {
  std::error_code ec;
  // created_ records that the file did not exist before, so Release only ever removes a file that
  // Claim itself made.
  created_ = !std::filesystem::exists(path_, ec);
  // Append mode creates a missing file without truncating an existing one, so a failed run leaves
  // an old report untouched.
  std::FILE* f = std::fopen(path_.c_str(), "a");
  if (f == nullptr) {
    *why = std::strerror(errno);
    created_ = false;
    return false;
  }
  std::fclose(f);
  return true;
}

bool ReportFile::Write(const conversion::ConversionReport& report, std::string* why) {
  std::FILE* f = std::fopen(path_.c_str(), "w");
  const std::string json = report.Json();
  bool ok = f != nullptr && std::fwrite(json.data(), 1, json.size(), f) == json.size();
  if (!ok) *why = std::strerror(errno);
  // A failing fclose sets the reason only if the write succeeded, so the first error is the one
  // reported.
  if (f != nullptr && std::fclose(f) != 0 && ok) {
    *why = std::strerror(errno);
    ok = false;
  }
  written_ = ok;
  return ok;
}

void ReportFile::Release() {
  // The file is removed only if Claim created it and no Write succeeded; an existing file that was
  // claimed is left in place.
  if (created_ && !written_) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  // created_ is cleared so that the destructor's call after an explicit Release does nothing more.
  created_ = false;
}

}  // namespace veld::j2cb
