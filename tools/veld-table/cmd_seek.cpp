// veld-table seek TABLE.dbf INDEX.cdx TAG KEY: seeks KEY through the tag (text for character tags,
// the value's digits for numeric ones; a shorter text seeks a key prefix) and prints the result and
// the record found.
#include <cstdio>

#include "tools/veld-table/table_index.h"
#include "tools/veld-table/tool_command.h"

namespace {

const char* resultText(int rc) {
  switch (rc) {
    case 0: return "found";
    case R4_AFTER: return "not found, positioned after";
    case R4_EOF: return "not found, end of file";
    default: return "refused";
  }
}

int run(ToolContext& tool, const std::vector<std::string>& args) {
  if (args.size() != 4) return tool.usage("seek needs a table, an index file, a tag and a key");
  DATA4* data = tool.open(args[0]);
  if (!data) return kExitFailed;
  int result = kExitFailed;
  if (toolOpenTag(tool, data, args[1], args[2])) {
    const int rc = d4seek(data, args[3].c_str());
    if (rc < 0) {
      result = tool.failed(args[1]);
    } else {
      std::printf("%s (%d)\n", resultText(rc), rc);
      if (rc == 0 || rc == R4_AFTER) toolPrintRecord(data);
      result = rc == 0 ? kExitOk : kExitFailed;
    }
  }
  d4close(data);
  return result;
}

const ToolCommandRegistration kSeek({"seek", "TABLE.dbf INDEX.cdx TAG KEY", run});

}  // namespace
