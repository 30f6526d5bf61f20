// veld-j2cb: converts an old photo catalog directory from the command line (needed, convert,
// check, verify), and registers the server module that does it (register, unregister).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/cli/cli.h"
#include "tools/veld-j2cb/com_host.h"
#include "tools/veld-j2cb/commands.h"

namespace {

// kTool pairs the name that failure messages start with and the usage text handed to the cli
// helpers; the exit statuses this text promises are the values main returns through those helpers.
constexpr veld::cli::Tool kTool{"veld-j2cb", R"(Usage: veld-j2cb needed DIR
   or: veld-j2cb convert [--merge-duplicates] [--report FILE] DIR
   or: veld-j2cb check DIR
   or: veld-j2cb verify DIR
   or: veld-j2cb register [MODULE]
   or: veld-j2cb unregister [MODULE]

Converts an old photo catalog (DIR/ImageCatalog.mdb) into the new catalog in the same directory.

  needed DIR    prints 1 when DIR holds an old catalog (ImageCatalog.mdb), else 0
  convert DIR   converts it into the new catalog in DIR (a progress bar on a terminal, then the
                records per table and the time, and on standard error a summary of what the
                conversion had to alter); on failure DIR is left as it was and the reason is
                printed; the old catalog is kept as DIR/ImageCatalog.orig
      --report FILE       writes every alteration, with examples, as JSON to FILE (tried
                          before converting: a FILE that cannot be written converts nothing)
      --merge-duplicates  images of the same path become one (the first) and repeated album
                          titles are numbered, instead of stopping the conversion
  check DIR     reads the old catalog without writing anything and prints every blocker its
                conversion would stop at and a summary of what it would alter; exit 0 when it
                would convert, 1 when something blocks it, 2 when it cannot be read at all
  verify DIR    compares the kept old catalog (ImageCatalog.orig) with the new catalog: every
                album's and keyword's images and parents, every image, folder and EXIF value,
                the derived hashes and directories and every tag; a difference is accepted only
                as the conversion report lists it; exit 0 only when nothing is lost
  register [MODULE], unregister [MODULE]
                registers the server module VELD_J2CB (default: the one installed beside this
                program, or the build's) in the registry file named by VELD_REGISTRY (default
                ~/.config/veld/registry.txt), or removes it

needed and convert create the converter VELD_J2CB.ConvertJ2CB through the registry, as every host
does; when it is not registered they load the default module and say so on standard error.
convert --merge-duplicates, which the converter's interface cannot ask for, converts in this process.

Exit status: 0 success, 1 failure (one line naming the file and the cause), 2 usage error (and for
check, an old catalog that cannot be read at all).
)"};

}  // namespace

int main(int argc, char** argv) {
  // StandardOption returns a non-negative exit status when it has handled the arguments itself,
  // and main returns that at once; a negative value means no standard option was given, so command
  // dispatch goes on.
  if (const int answered = veld::cli::StandardOption(kTool, argc, argv); answered >= 0) return answered;
  if (argc < 2) return veld::cli::UsageError(kTool, "no command given");
  const std::string command = argv[1];
  // register and unregister take an optional module instead of a directory, so they are dispatched
  // before the directory checks below.
  if (command == "register" || command == "unregister") {
    if (argc > 3) return veld::cli::UsageError(kTool, command + " takes at most one module");
    // With argc == 3 the given module is used, otherwise DefaultModule(); the second argument
    // picks registering (true) or removal (false), e.g. "veld-j2cb unregister" removes the default
    // module.
    return veld::j2cb::RunRegister(argc == 3 ? argv[2] : veld::j2cb::DefaultModule(), command == "register");
  }
  // convert parses its own options, so everything after the command is passed on, e.g.
  // {"--report", "r.json", "DIR"}, and the one-directory rule below does not apply to it.
  if (command == "convert") return veld::j2cb::RunConvertArguments(kTool, std::vector<std::string>(argv + 2, argv + argc));
  // needed, check and verify share the signature int(const std::string&), so one pointer selects
  // the handler and nullptr marks an unknown command.
  int (*run)(const std::string&) = command == "needed"   ? veld::j2cb::RunNeeded
                                   : command == "check"  ? veld::j2cb::RunCheck
                                   : command == "verify" ? veld::j2cb::RunVerify
                                                         : nullptr;
  // The command name is checked before the argument count, so "veld-j2cb foo" reports the unknown
  // command rather than a missing directory.
  if (run == nullptr) return veld::cli::UsageError(kTool, "unknown command \"" + command + "\"");
  if (argc != 3) return veld::cli::UsageError(kTool, command + " takes one directory");
  const std::string dir = argv[2];
  // An empty reason from NotADirectory means dir can be used; any other text becomes the cause in
  // the one-line failure message that names dir.
  if (const std::string why = veld::cli::NotADirectory(dir); !why.empty())
    return veld::cli::Failure(kTool.name, dir, why);
  return run(dir);
}
