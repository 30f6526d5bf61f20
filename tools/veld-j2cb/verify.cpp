// veld-j2cb verify DIR: the renamed old catalog against the new catalog.
#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "imagedb/catalog_check.h"
#include "tools/veld-j2cb/report_output.h"

#include "conversion/source_catalog/source_catalog.h"
#include "platform/codepage.h"
#include "tools/veld-j2cb/commands.h"
#include "tools/veld-j2cb/compare.h"

namespace veld::j2cb {

std::vector<std::string> VerifyDirectory(const std::string& dir, int32_t codePage) {
  const std::string old = dir + "/ImageCatalog.orig";
  conversion::ConvertJ2CB::CheckResult result;
  // The check keeps every example and merges duplicates, so the report lists every alteration the
  // comparison may need to accept.
  const auto checked = CheckCatalogFile(old, &result, std::numeric_limits<size_t>::max(), true);
  // Only an unreadable file stops here; a check that finds blockers still goes on to the
  // comparison.
  if (result == conversion::ConvertJ2CB::kCheckUnreadable) throw std::runtime_error(checked->LastError());
  const OldCatalog source = ReadOldCatalog(old);
  const NewCatalog target = ReadNewCatalog(dir);
  // Comparison decodes the old narrow text with codePage, as the conversion does, and accepts a
  // difference only where the report lists it.
  std::vector<std::string> lines = Comparison(source, target, checked->Report(), codePage).Run();
  // The new catalog's own consistency problems are appended to the comparison's lines.
  for (const std::string& problem : VELD_DB::CheckCatalog(dir).problems) lines.push_back(problem);
  return lines;
}

int RunVerify(const std::string& dir) {
  const std::string old = dir + "/ImageCatalog.orig";
  std::error_code ec;
  // Without ImageCatalog.orig there is nothing to compare; the message adds a hint when
  // ImageCatalog.mdb is still present.
  if (!std::filesystem::exists(old, ec)) {
    std::fprintf(stderr, "veld-j2cb: %s does not exist; verify compares a converted directory%s\n", old.c_str(),
                 std::filesystem::exists(dir + "/ImageCatalog.mdb", ec) ? " (this one is not converted yet)" : "");
    return 1;
  }
  try {
    const std::vector<std::string> differences = VerifyDirectory(dir, platform::defaultAnsiCodePage());
    // The new catalog is read a second time here, only for the counts in the summary line.
    const NewCatalog target = ReadNewCatalog(dir);
    for (const std::string& line : differences) std::printf("%s\n", line.c_str());
    std::printf("%s: %zu images, %zu albums with %zu images, %zu keywords with %zu images, %zu managed folders, "
                "%zu EXIF rows; %s\n",
                dir.c_str(), target.images.size(), target.albums.size(), target.albumImages.size(),
                target.keywords.size(), target.keywordImages.size(), target.folders.size(), target.exif.size(),
                differences.empty() ? "no differences" : "DIFFERENCES FOUND");
    // Differences and failures both return 1, so 0 means verify found nothing lost.
    return differences.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veld-j2cb: verify of %s failed: %s\n", dir.c_str(), e.what());
    return 1;
  }
}

}  // namespace veld::j2cb
