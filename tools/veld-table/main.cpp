// veld-table: runs the command named by the first argument, or lists the commands.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/cli.h"
#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

// Builds the help text by listing each registered command with its usage line, in the order the
// registry holds them, between a fixed header and the exit-status legend.
std::string usageText() {
  std::string text =
      "Usage: veld-table COMMAND ARGUMENTS\n\nLooks into and makes xBase tables (.dbf with "
      "their .cdx and .fpt files).\n\n";
  for (const ToolCommand& c : toolCommands())
    text += std::string("  veld-table ") + c.name + " " + c.usage + "\n";
  text +=
      "\nExit status: 0 success, 1 failure (one line naming the file and the engine's error), 2 usage "
      "error.\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = usageText();
  const veld::cli::Tool tool{"veld-table", usage.c_str()};
  // A non-negative result is an exit status for a standard option the CLI helper already answered,
  // so the tool stops there; a negative result means no such option was given.
  if (const int answered = veld::cli::StandardOption(tool, argc, argv); answered >= 0) return answered;
  if (argc < 2) return veld::cli::UsageError(tool, "no command given");
  const std::string name = argv[1];
  // "help" is answered before any engine context exists, and prints to standard output with
  // success, unlike usage errors.
  if (name == "help") {
    std::fputs(usage.c_str(), stdout);
    return kExitOk;
  }
  const ToolCommand* command = toolFind(name);
  if (!command) return veld::cli::UsageError(tool, "unknown command '" + name + "'");
  // The command sees only the arguments after its own name; the program name and the command name
  // are dropped.
  std::vector<std::string> args(argv + 2, argv + argc);
  // The engine context is set up only once a known command is found, so usage errors never
  // initialise the engine.
  ToolContext context;
  if (!context.ready()) {
    std::fprintf(stderr, "veld-table: the engine context could not be initialised\n");
    return kExitFailed;
  }
  // The command's usage line is stored so that ToolContext::usage can repeat it under any argument
  // problem the command reports.
  context.setUsage(std::string("Usage: veld-table ") + command->name + " " + command->usage);
  return command->run(context, args);
}
