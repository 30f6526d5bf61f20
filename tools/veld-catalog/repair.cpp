// The repair and stress commands of veld-catalog.
#include "tools/veld-catalog/repair.h"

#include <cstdio>

#include "imagedb/catalog_repair.h"
#include "tools/veld-catalog/stress.h"

namespace veld::catalog_tool {

// Any unrepaired problem gives status 1, even when changes were made.
int Repair(const std::string& dir) {
  const VELD_DB::RepairReport report = VELD_DB::RepairCatalog(dir);
  for (const std::string& change : report.changes) std::printf("changed: %s\n", change.c_str());
  for (const std::string& problem : report.unrepaired) std::printf("cannot repair: %s\n", problem.c_str());
  if (!report.unrepaired.empty()) {
    std::printf("%s: NOT repaired\n", dir.c_str());
    return 1;
  }
  // An empty change list means the catalog was already sound and nothing was written.
  std::printf("%s: %s\n", dir.c_str(), report.changes.empty() ? "sound, nothing changed" : "repaired");
  return 0;
}

int Stress(int argc, char** argv) {
  StressOptions options;
  std::string error;
  // Option errors get a one-line message and status 2 directly, without the usage synopsis.
  if (!ParseStressOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "veld-catalog stress: %s\n", error.c_str());
    return 2;
  }
  return RunStress(options);
}

}  // namespace veld::catalog_tool
