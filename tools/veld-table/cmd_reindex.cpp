// veld-table reindex TABLE.dbf INDEX.cdx: rebuilds every tag of the index from the table's records.
#include "tools/veld-table/table_index.h"
#include "tools/veld-table/tool_command.h"

namespace {

int run(ToolContext& tool, const std::vector<std::string>& args) {
  if (args.size() != 2) return tool.usage("reindex needs a table and an index file");
  DATA4* data = tool.open(args[0]);
  if (!data) return kExitFailed;
  // A null index leaves result at kExitFailed with no further message here.
  INDEX4* index = toolOpenIndex(tool, data, args[1]);
  int result = kExitFailed;
  if (index) {
    const int rc = i4reindex(index);
    // Equal keys under a unique tag are reported with their own message and the failure status
    // instead of going through tool.failed.
    if (rc == R4_UNIQUE)
      std::fprintf(stderr, "veld-table: %s: a unique tag found equal keys\n", args[1].c_str());
    else
      result = rc == 0 ? kExitOk : tool.failed(args[1]);
  }
  const int closed = d4close(data);
  // A failed reindex keeps its status; otherwise the close decides.
  return result != kExitOk ? result : closed == 0 ? kExitOk : tool.failed(args[0]);
}

const ToolCommandRegistration kReindex({"reindex", "TABLE.dbf INDEX.cdx", run});

}  // namespace
