// The conversion report at veld-j2cb's edges: the report the passes make of an old catalog file
// (the driver's check of it, which reads and writes nothing else), its summary on standard output,
// and the JSON file of --report, whose path is tried before anything is converted.
#pragma once

#include <memory>
#include <string>

#include "conversion/driver/driver.h"

namespace veld::j2cb {

// A driver aimed at `catalogFile` (an old catalog under any name) that has run its check (with
// duplicates merged when asked); its result in *result, and the report in driver->Report().
std::unique_ptr<conversion::ConvertJ2CB> CheckCatalogFile(const std::string& catalogFile,
                                                          conversion::ConvertJ2CB::CheckResult* result,
                                                          size_t examplesPerKind = 20,
                                                          bool mergeDuplicates = false);

// Prints the report's summary after a blank line on standard error (standard output carries the
// table counts, which scripts read), or nothing when the report is empty.
void PrintReportSummary(const conversion::ConversionReport& report);

// The file of --report: Claim makes sure it can be written (creating it if needed) and says why not;
// Write replaces its content; Release removes it again if Claim created it and nothing was written.
class ReportFile {
 public:
  explicit ReportFile(std::string path) : path_(std::move(path)) {}
  ~ReportFile() { Release(); }
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  bool Claim(std::string* why);
  bool Write(const conversion::ConversionReport& report, std::string* why);
  void Release();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool created_ = false;
  bool written_ = false;
};

}  // namespace veld::j2cb
