// The commands of veld-table: each command's source file registers a name, a usage line and a
// function; main() finds the command named by the first argument and runs it.
#pragma once

#include <string>
#include <vector>

class ToolContext;

// Exit statuses of every command.
enum : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

using ToolRun = int (*)(ToolContext& tool, const std::vector<std::string>& args);

struct ToolCommand {
  const char* name;
  const char* usage;  // arguments after the command name
  ToolRun run;
};

// Registers a command (used through a static ToolCommandRegistration in each command's file).
void toolRegister(const ToolCommand& command);
const ToolCommand* toolFind(const std::string& name);
const std::vector<ToolCommand>& toolCommands();

struct ToolCommandRegistration {
  explicit ToolCommandRegistration(const ToolCommand& command) { toolRegister(command); }
};
