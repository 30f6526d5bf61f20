// veld-table list TABLE.dbf INDEX.cdx TAG: the records in the tag's order, one per line.
#include <cstdio>

#include "tools/veld-table/table_index.h"
#include "tools/veld-table/tool_command.h"

namespace {

int run(ToolContext& tool, const std::vector<std::string>& args) {
  if (args.size() != 3) return tool.usage("list needs a table, an index file and a tag");
  DATA4* data = tool.open(args[0]);
  if (!data) return kExitFailed;
  int result = kExitFailed;
  if (toolOpenTag(tool, data, args[1], args[2])) {
    int rc;
    for (rc = d4top(data); rc == 0; rc = d4skip(data, 1)) toolPrintRecord(data);
    result = rc < 0 ? tool.failed(args[1]) : kExitOk;
  }
  d4close(data);
  return result;
}

const ToolCommandRegistration kList({"list", "TABLE.dbf INDEX.cdx TAG", run});

}  // namespace
