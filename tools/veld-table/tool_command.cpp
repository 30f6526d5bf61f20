// The registry of veld-table's commands.
#include "tools/veld-table/tool_command.h"

namespace {

// A function-local static is built on first use, so registrations running from other files' static
// initialisers never find the vector unconstructed.
std::vector<ToolCommand>& registry() {
  static std::vector<ToolCommand> commands;
  return commands;
}

}  // namespace

// Duplicate names are not rejected; toolFind returns the first one registered.
void toolRegister(const ToolCommand& command) { registry().push_back(command); }

const ToolCommand* toolFind(const std::string& name) {
  for (const ToolCommand& c : registry())
    if (name == c.name) return &c;
  return nullptr;
}

const std::vector<ToolCommand>& toolCommands() { return registry(); }
