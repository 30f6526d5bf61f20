// veld-catalog: create, dump [--json] and check of a catalog directory.
//   veld-catalog create DIR       constructs the catalog object on DIR and destroys it
//   veld-catalog dump [--json] DIR every table: fields, tags, records
//   veld-catalog check DIR        the data, memo and index validators over every table
// Status 0 on success, 1 when the catalog is not sound or cannot be read, 2 for bad usage.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "imagedb/catalog_check.h"
#include "imagedb/exceptions.h"
#include "imagedb/image_database.h"
#include "platform/codepage.h"
#include "tools/cli/cli.h"
#include "tools/veld-catalog/catalog_dump.h"
#include "tools/veld-catalog/repair.h"

namespace {

// Everything up to the first blank line is the synopsis that UsageError prints. The rest appears
// only with --help.
constexpr veld::cli::Tool kTool{"veld-catalog", R"(Usage: veld-catalog create DIR
   or: veld-catalog dump [--json] DIR
   or: veld-catalog check DIR
   or: veld-catalog repair DIR
   or: veld-catalog stress DIR --processes P --seconds S [--kill-every MS] [--seed N]

Looks into the new catalog of a directory (twelve .dbf tables with their .cdx indexes and one .fpt).

  create DIR          makes the catalog's tables in the existing directory DIR where missing
  dump [--json] DIR   every table: its fields, its index tags and its records, as text or JSON
  check DIR           runs the data, memo and index checks over every table; exit 0 only when
                      the catalog is sound
  repair DIR          brings back to sound what a writer killed in the middle of an operation (or
                      damage) left, keeping every readable record; prints each change, and writes
                      nothing to a sound catalog; only while no program has the catalog open
  stress DIR ...      P processes add images, albums and keywords to the catalog in DIR at once for
                      S seconds (with --kill-every, one of them is killed every MS milliseconds on
                      average and replaced), then checks that nothing reported done is lost or
                      doubled and that the catalog is sound; exit 0 only then

Exit status: 0 success, 1 failure or a catalog that is not sound, 2 usage error.
)"};

int Create(const std::string& dir) {
  std::u16string wide;
  veld::platform::narrowToWide(veld::platform::defaultAnsiCodePage(), dir, &wide);
  // The database object is built and then destroyed when Create returns. Building it is what makes
  // the tables where they are missing.
  const auto db = std::make_unique<VELD_IDB::VELD_ImageDataBase>(wide, false);
  // The catalog counts as complete only when both the image and the properties tables came back
  // open.
  const bool complete = db->imageTable() != nullptr && db->propertiesTable() != nullptr;
  std::printf("%s: %s\n", dir.c_str(),
              complete ? "catalog open" : "catalog incomplete (see CB_Server_Errors.txt)");
  return complete ? 0 : 1;
}

int Check(const std::string& dir) {
  const VELD_DB::CatalogCheck check = VELD_DB::CheckCatalog(dir);
  for (const std::string& note : check.notes) std::printf("%s\n", note.c_str());
  for (const std::string& problem : check.problems) std::printf("problem: %s\n", problem.c_str());
  std::printf("%s: %s\n", dir.c_str(), check.sound() ? "sound" : "NOT sound");
  return check.sound() ? 0 : 1;
}

int DumpText(const std::string& dir) { return veld::catalog_tool::DumpCatalog(dir, false); }

int DumpJson(const std::string& dir) { return veld::catalog_tool::DumpCatalog(dir, true); }

}  // namespace

int main(int argc, char** argv) {
  if (const int answered = veld::cli::StandardOption(kTool, argc, argv); answered >= 0) return answered;
  const std::string command = argc >= 2 ? argv[1] : "";
  // stress parses its own option list, with flags around the directory, so it branches off before
  // the one-directory argument rules below.
  if (command == "stress") return veld::catalog_tool::Stress(argc - 2, argv + 2);
  // --json is recognised only as argv[2] when there are exactly four arguments, as in "dump --json
  // DIR".
  const bool json = argc == 4 && std::strcmp(argv[2], "--json") == 0;
  using Run = int (*)(const std::string& dir);
  const Run run = command == "create"  ? Create
                  : command == "check" ? Check
                  : command == "repair" ? veld::catalog_tool::Repair
                  : command == "dump"  ? (json ? DumpJson : DumpText)
                                       : nullptr;
  // With no argument at all the message says no command was given. Any other unmatched word is
  // reported as unknown.
  if (run == nullptr) return veld::cli::UsageError(kTool, argc < 2 ? "no command given" : "unknown command");
  // The expected count is 3 for "CMD DIR" and 4 when json is set: "dump --json DIR".
  if (argc != (json ? 4 : 3)) return veld::cli::UsageError(kTool, command + " takes one directory");
  const std::string dir = argv[argc - 1];
  // The directory is vetted before any handler runs, so a missing path ends with a failure line
  // and status 1, not an engine error.
  if (const std::string why = veld::cli::NotADirectory(dir); !why.empty())
    return veld::cli::Failure(kTool.name, dir, why);
  try {
    return run(dir);
  } catch (VELD_IDB::VELD_IDBException* e) {
    veld::cli::Failure(kTool.name, dir, e->message() + " (code " + std::to_string(e->code()) + ")");
    delete e;
    return 1;
  }
}
