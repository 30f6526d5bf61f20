// veld-j2cb check DIR: reads the old catalog of DIR without writing anything and prints every
// blocker the conversion would stop at, then the summary of the report it would produce.
#include <cstdio>
#include <filesystem>

#include "tools/veld-j2cb/commands.h"
#include "tools/veld-j2cb/report_output.h"

namespace veld::j2cb {

int RunCheck(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "veld-j2cb: %s is not a directory\n", dir.c_str());
    return 2;
  }
  const std::string file = dir + "/" + conversion::kSourceCatalogFile;
  if (!std::filesystem::exists(file, ec)) {
    std::fprintf(stderr, "veld-j2cb: %s holds no old catalog (%s)\n", dir.c_str(), conversion::kSourceCatalogFile);
    return 2;
  }
  conversion::ConvertJ2CB::CheckResult result;
  const auto driver = CheckCatalogFile(file, &result);
  if (result == conversion::ConvertJ2CB::kCheckUnreadable) {
    std::fprintf(stderr, "veld-j2cb: %s cannot be read: %s\n", file.c_str(), driver->LastError().c_str());
    return 2;
  }
  const conversion::ConversionReport& report = driver->Report();
  for (const std::string& blocker : report.blockers()) std::printf("blocker: %s\n", blocker.c_str());
  if (report.empty()) {
    std::printf("%sno data of the old catalog would be altered\n", report.blockers().empty() ? "" : "\n");
  } else {
    std::printf("%sthe conversion would alter the old catalog's data where the new catalog cannot hold it:\n%s",
                report.blockers().empty() ? "" : "\n", report.Summary().c_str());
  }
  if (report.blockers().empty()) {
    std::printf("%s: the conversion can go ahead\n", dir.c_str());
    return 0;
  }
  std::printf("%s: %zu blocker%s; the conversion would stop%s\n", dir.c_str(), report.blockers().size(),
              report.blockers().size() == 1 ? "" : "s",
              " (veld-j2cb convert --merge-duplicates converts a catalog whose only blockers are duplicates)");
  return 1;
}

}  // namespace veld::j2cb
