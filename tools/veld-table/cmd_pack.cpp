// veld-table pack FILE: rewrites the table without its deleted records.
#include "tools/veld-table/table_index.h"
#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

// Opens the table with the extra true argument, then any index beside it, then packs. Packing does
// not start unless that index open succeeds.
int run(ToolContext& tool, const std::vector<std::string>& args) {
  if (args.size() != 1) return tool.usage("pack needs one file");
  DATA4* data = tool.open(args[0], true);
  if (!data) return kExitFailed;
  if (toolOpenBesideIndex(tool, data) != kExitOk) {
    d4close(data);
    return kExitFailed;
  }
  const int rc = d4pack(data);
  const int result = rc != 0 ? tool.failed(args[0]) : kExitOk;
  const int closed = d4close(data);
  // A pack failure keeps its status even when the close succeeds; a failed close after a good pack
  // is still reported.
  return result != kExitOk ? result : closed == 0 ? kExitOk : tool.failed(args[0]);
}

const ToolCommandRegistration kPack({"pack", "FILE", run});

}  // namespace
