// veld-j2cb check DIR: reads the old catalog of DIR without writing anything and prints every
// blocker the conversion would stop at, then the summary of the report it would produce. Unlike
// the other commands' failures, an old catalog that cannot be read at all exits 2, so that a
// script tells "blocked" (1) from "unreadable" (2).
#include <cstdio>
#include <filesystem>

#include "tools/cli/cli.h"
#include "tools/veld-j2cb/commands.h"
#include "tools/veld-j2cb/report_output.h"

namespace veld::j2cb {

int RunCheck(const std::string& dir) {
  std::error_code ec;
  const std::string file = dir + "/" + conversion::kSourceCatalogFile;
  if (!std::filesystem::exists(file, ec)) {
    std::fprintf(
        stderr,
        "veld-j2cb: %s: does not exist; check reads the old catalog of a directory not yet converted\n",
        cli::Shown(file).c_str());
    return 2;
  }
  conversion::ConvertJ2CB::CheckResult result;
  const auto driver = CheckCatalogFile(file, &result);
  if (result == conversion::ConvertJ2CB::kCheckUnreadable) {
    std::fprintf(stderr, "veld-j2cb: %s: cannot be read: %s\n", cli::Shown(file).c_str(),
                 driver->LastError().c_str());
    return 2;
  }
  const conversion::ConversionReport& report = driver->Report();
  for (const std::string& blocker : report.blockers()) std::printf("blocker: %s\n", blocker.c_str());
  if (report.empty()) {
    std::printf("%sno data of the old catalog would be altered\n", report.blockers().empty() ? "" : "\n");
  } else {
    std::printf(
        "%sthe conversion would alter the old catalog's data where the new catalog cannot hold it:\n%s",
        report.blockers().empty() ? "" : "\n", report.Summary().c_str());
  }
  if (report.blockers().empty()) {
    std::printf("%s: the conversion can go ahead\n", dir.c_str());
    return 0;
  }
  std::printf(
      "%s: %zu blocker%s; the conversion would stop%s\n", dir.c_str(), report.blockers().size(),
      report.blockers().size() == 1 ? "" : "s",
      " (veld-j2cb convert --merge-duplicates converts a catalog whose only blockers are duplicates)");
  return 1;
}

}  // namespace veld::j2cb
