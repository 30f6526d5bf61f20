// veld-j2cb: converts an old photo catalog directory from the command line (needed, convert,
// check, verify), and registers the server module that does it (register, unregister).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/veld-j2cb/com_host.h"
#include "tools/veld-j2cb/commands.h"

namespace {

constexpr char kUsage[] =
    R"(usage: veld-j2cb needed DIR    prints 1 when DIR holds an old catalog (ImageCatalog.mdb), else 0
       veld-j2cb convert [--merge-duplicates] [--report FILE] DIR
                               converts it into the new catalog in DIR (a progress bar on a terminal,
                               then records per table, times and a summary of what the conversion
                               had to alter); on failure DIR is left as it was and the reason is
                               printed. --report writes every alteration as JSON to FILE;
                               --merge-duplicates makes images of the same path one and numbers
                               repeated album titles instead of stopping
       veld-j2cb check DIR     reads the old catalog without writing and prints everything that
                               would stop its conversion and what it would alter; exit 0 when it
                               would convert, 1 when something stops it, 2 when it cannot be read
       veld-j2cb verify DIR    compares the renamed old catalog (ImageCatalog.orig) with the new
                               catalog and prints every difference; exit 0 only when there is none
       veld-j2cb register [MODULE]    registers the server module (default: the libVELD_J2CB.so
       veld-j2cb unregister [MODULE]  built with this program) in the registry file named by
                               VELD_REGISTRY (default ~/.config/veld/registry.txt), or removes it;
                               needed and convert create the converter through that registry
)";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && argc <= 3 &&
      (std::strcmp(argv[1], "register") == 0 || std::strcmp(argv[1], "unregister") == 0))
    return veld::j2cb::RunRegister(argc == 3 ? argv[2] : veld::j2cb::DefaultModule(),
                                   std::strcmp(argv[1], "register") == 0);
  if (argc >= 3 && std::strcmp(argv[1], "convert") == 0)
    return veld::j2cb::RunConvertArguments(std::vector<std::string>(argv + 2, argv + argc));
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1], dir = argv[2];
  if (command == "needed") return veld::j2cb::RunNeeded(dir);
  if (command == "check") return veld::j2cb::RunCheck(dir);
  if (command == "verify") return veld::j2cb::RunVerify(dir);
  std::fprintf(stderr, "veld-j2cb: unknown command \"%s\"\n\n%s", command.c_str(), kUsage);
  return 2;
}
