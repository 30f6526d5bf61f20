// veld-table append FILE VALUE...: appends one record, the values in field order as text.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tools/veld-table/field_text.h"
#include "tools/veld-table/memo_text.h"
#include "tools/veld-table/table_index.h"
#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

// Opens the table and any index beside it, checks the value count against the field count, fills a
// blank record field by field, then appends it. A value the field cannot take, or a wrong count,
// returns the usage status. A negative engine code goes through tool.failed.
int run(ToolContext& tool, const std::vector<std::string>& args) {
  if (args.empty()) return tool.usage("append needs a file and one value per field");
  const std::string& file = args[0];
  DATA4* data = tool.open(file);
  if (!data) return kExitFailed;
  if (toolOpenBesideIndex(tool, data) != kExitOk) {
    d4close(data);
    return kExitFailed;
  }
  // args[0] is the file, so everything after it is a value; a three-field table needs four
  // arguments.
  const size_t values = args.size() - 1;
  const int fields = d4numFields(data);
  if (values != static_cast<size_t>(fields)) {
    d4close(data);
    return tool.usage(file + " has " + std::to_string(fields) + " fields, " + std::to_string(values) +
                      " values given");
  }
  MemoText memo;
  // The encoding is always "auto" here, so unlike dump there is no user text to reject.
  memoTextFor(data, "auto", &memo);
  int rc = d4appendStart(data, 0);
  // Each step runs only while rc is still 0, so the first failure skips the rest.
  if (rc == 0) rc = d4blank(data);
  for (size_t i = 0; rc == 0 && i < values; ++i) {
    FIELD4* field = d4fieldJ(data, static_cast<int>(i + 1));
    std::string problem;
    rc = fieldFromText(field, args[i + 1], &problem, memo);
    // A positive code means the text did not suit the field. d4changed(data, 0) clears the
    // record's changed flag so the close does not write the half-filled record.
    if (rc > 0) {
      const std::string text = std::string("value '") + args[i + 1] + "' for field " + field->name + ": " + problem;
      d4changed(data, 0);
      d4close(data);
      return tool.usage(text);
    }
  }
  if (rc == 0) rc = d4append(data);
  if (rc != 0) {
    // A positive code from the append itself gets the failure status without a message.
    const int result = rc < 0 ? tool.failed(file) : kExitFailed;
    d4close(data);
    return result;
  }
  return d4close(data) == 0 ? kExitOk : tool.failed(file);
}

const ToolCommandRegistration kAppend({"append", "FILE VALUE...", run});

}  // namespace
