// veld-j2cb: converts an old photo catalog directory from the command line (needed, convert,
// verify).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/veld-j2cb/commands.h"

namespace {

constexpr char kUsage[] = R"(usage: veld-j2cb needed DIR    prints 1 when DIR holds an old catalog (ImageCatalog.mdb), else 0
       veld-j2cb convert DIR   converts it into the new catalog in DIR (a progress bar on a terminal,
                               then rows and records per table and times); on failure DIR is left
                               as it was and the reason is printed
       veld-j2cb verify DIR    compares the renamed old catalog (ImageCatalog.orig) with the new
                               catalog and prints every difference; exit 0 only when there is none
)";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1], dir = argv[2];
  if (command == "needed") return veld::j2cb::RunNeeded(dir);
  if (command == "convert") return veld::j2cb::RunConvert(dir);
  if (command == "verify") return veld::j2cb::RunVerify(dir);
  std::fprintf(stderr, "veld-j2cb: unknown command \"%s\"\n\n%s", command.c_str(), kUsage);
  return 2;
}
