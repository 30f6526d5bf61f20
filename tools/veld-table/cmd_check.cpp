// veld-table check FILE [INDEX.cdx]: verifies the header, the record count, the descriptor area and
// the memo references, and with an index every tag against the records; status 0 only when sound.
#include <cstdio>

#include "engine/engine.h"
#include "tools/veld-table/table_index.h"
#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

void print(void* file, const char* problem) {
  std::printf("%s: %s\n", static_cast<const std::string*>(file)->c_str(), problem);
}

int run(ToolContext& tool, const std::vector<std::string>& args) {
  if (args.size() != 1 && args.size() != 2) return tool.usage("check needs a table and, optionally, its index");
  const std::string& file = args[0];
  // Opened shared so that a wrong record count is described here rather than refused by the open.
  DATA4* data = tool.open(file);
  if (!data) return kExitFailed;
  const long problems = d4verify(data, print, const_cast<std::string*>(&file));
  int result = kExitOk;
  if (problems < 0) {
    result = tool.failed(file);
  } else if (problems > 0) {
    std::printf("%s: %ld problem%s\n", file.c_str(), problems, problems == 1 ? "" : "s");
    result = kExitFailed;
  } else {
    std::printf("%s: sound\n", file.c_str());
  }
  if (args.size() == 2 && toolCheckIndex(tool, data, args[1]) != kExitOk) result = kExitFailed;
  d4close(data);
  return result;
}

const ToolCommandRegistration kCheck({"check", "FILE [INDEX.cdx]", run});

}  // namespace
