// The memo encoding of veld-table dump: catalog tables by name, code page marks of table headers.
#include "tools/veld-table/memo_text.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "imagedb/schema.h"
#include "platform/codepage.h"

namespace {

// The Windows code page of an xBase header's code page mark; 0 when the mark names none.
int markedCodePage(unsigned char mark) {
  static const struct {
    unsigned char mark;
    int codePage;
  } kMarks[] = {{0x01, 437},  {0x02, 850},  {0x03, 1252},  {0x04, 10000}, {0x64, 852},
                {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x6A, 737},   {0x6B, 857},
                {0x78, 950},  {0x79, 949},  {0x7A, 936},   {0x7B, 932},   {0x7C, 874},
                {0x7D, 1255}, {0x7E, 1256}, {0x96, 10007}, {0x97, 10029}, {0x98, 10006},
                {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},  {0xCB, 1253},  {0xCC, 1257}};
  // Linear search of the mark table; a mark that is not listed gives 0, which tableCodePage turns
  // into the platform default.
  for (const auto& m : kMarks)
    if (m.mark == mark) return m.codePage;
  return 0;
}

bool isCatalogTable(const DATA4* data) {
  // Backslashes become slashes so that std::filesystem finds the stem of a Windows-style name on
  // any platform; for example "dir\Items.dbf" gives "Items", which then matches a schema name
  // case-insensitively.
  std::string name = data->dataFile->name;
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::string stem = std::filesystem::path(name).stem().string();
  for (const VELD_DB::TableSchema* schema : VELD_DB::CatalogSchemas())
    if (strcasecmp(schema->name, stem.c_str()) == 0) return true;
  return false;
}

int tableCodePage(const DATA4* data) {
  const int marked = markedCodePage(data->dataFile->codePage);
  // A header with no recognised mark falls back to the platform's default ANSI code page rather
  // than 0, so the result is always a usable code page.
  return marked != 0 ? marked : veld::platform::defaultAnsiCodePage();
}

}  // namespace

bool memoTextFor(DATA4* data, const std::string& choice, MemoText* out) {
  // With "auto", UTF-16 is chosen only for catalog tables; any other table falls to the branch
  // below and is read in its header's code page. The code page of a UTF-16 choice is left at 0
  // because it is not used.
  if (choice == "utf16" || (choice == "auto" && isCatalogTable(data))) {
    *out = MemoText{true, 0};
  } else if (choice == "auto" || choice == "codepage") {
    *out = MemoText{false, tableCodePage(data)};
  } else {
    char* end = nullptr;
    const long number = std::strtol(choice.c_str(), &end, 10);
    // Rejects "" explicitly, because strtol would leave end on its terminator; rejects trailing
    // text such as "1252x"; and rejects numbers the platform has no name for. On false, *out is
    // left unchanged.
    if (choice.empty() || *end != '\0' || veld::platform::codePageName(int(number)).empty()) return false;
    *out = MemoText{false, int(number)};
  }
  return true;
}
