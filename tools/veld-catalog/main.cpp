// veld-catalog: create, dump [--json], check, repair and stress of a catalog directory.
//   veld-catalog create DIR       constructs the catalog object on DIR and destroys it
//   veld-catalog dump [--json] DIR every table: fields, tags, records
//   veld-catalog check DIR        the data, memo and index validators over every table
//   veld-catalog repair DIR       brings back to sound what a killed writer left; reports each change
//   veld-catalog stress DIR ...   several writing processes at once, some killed, then the checks
// Status 0 on success, 1 when the catalog is not sound or cannot be read, 2 for bad usage.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "imagedb/catalog_check.h"
#include "imagedb/exceptions.h"
#include "imagedb/image_database.h"
#include "platform/codepage.h"
#include "tools/veld-catalog/catalog_dump.h"
#include "tools/veld-catalog/repair.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: veld-catalog create DIR\n"
               "       veld-catalog dump [--json] DIR\n"
               "       veld-catalog check DIR\n"
               "       veld-catalog repair DIR\n"
               "       veld-catalog stress DIR --processes P --seconds S [--kill-every MS] [--seed N]\n");
  return 2;
}

int Create(const std::string& dir) {
  std::u16string wide;
  veld::platform::narrowToWide(veld::platform::defaultAnsiCodePage(), dir, &wide);
  const auto db = std::make_unique<VELD_IDB::VELD_ImageDataBase>(wide, false);
  const bool complete = db->imageTable() != nullptr && db->propertiesTable() != nullptr;
  std::printf("%s: %s\n", dir.c_str(), complete ? "catalog open" : "catalog incomplete (see CB_Server_Errors.txt)");
  return complete ? 0 : 1;
}

int Check(const std::string& dir) {
  const VELD_DB::CatalogCheck check = VELD_DB::CheckCatalog(dir);
  for (const std::string& note : check.notes) std::printf("%s\n", note.c_str());
  for (const std::string& problem : check.problems) std::printf("problem: %s\n", problem.c_str());
  std::printf("%s: %s\n", dir.c_str(), check.sound() ? "sound" : "NOT sound");
  return check.sound() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "create" && argc == 3) return Create(argv[2]);
    if (command == "check" && argc == 3) return Check(argv[2]);
    if (command == "repair" && argc == 3) return veld::catalog_tool::Repair(argv[2]);
    if (command == "stress") return veld::catalog_tool::Stress(argc - 2, argv + 2);
    if (command == "dump" && argc == 3) return veld::catalog_tool::DumpCatalog(argv[2], false);
    if (command == "dump" && argc == 4 && std::strcmp(argv[2], "--json") == 0)
      return veld::catalog_tool::DumpCatalog(argv[3], true);
  } catch (VELD_IDB::VELD_IDBException* e) {
    std::fprintf(stderr, "veld-catalog: %s (code %d)\n", e->message().c_str(), e->code());
    delete e;
    return 1;
  }
  return Usage();
}
