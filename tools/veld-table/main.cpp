// veld-table: runs the command named by the first argument, or lists the commands.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

int listCommands(FILE* out) {
  std::fprintf(out, "usage: veld-table COMMAND ARGUMENTS\n");
  for (const ToolCommand& c : toolCommands()) std::fprintf(out, "  veld-table %s %s\n", c.name, c.usage);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return listCommands(stderr);
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    listCommands(stdout);
    return kExitOk;
  }
  const ToolCommand* command = toolFind(name);
  if (!command) {
    std::fprintf(stderr, "veld-table: unknown command '%s'\n", name.c_str());
    return listCommands(stderr);
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  ToolContext tool;
  if (!tool.ready()) {
    std::fprintf(stderr, "veld-table: the engine context could not be initialised\n");
    return kExitFailed;
  }
  return command->run(tool, args);
}
