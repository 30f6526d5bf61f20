// veld-table eval TABLE.dbf EXPR [RECNO]: evaluates an expression against one record (the first when
// no number is given, a blank record in an empty table) and prints its result type, length, value
// and key bytes in hex; a failure is reported with its code and message.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

// Bytes as text, control characters escaped.
std::string printable(const char* text, int len) {
  std::string out;
  char escape[8];
  for (int i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string hexBytes(const char* bytes, int len) {
  std::string out;
  char pair[4];
  for (int i = 0; i < len; ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", static_cast<unsigned char>(bytes[i]));
    out += pair;
  }
  return out;
}

// Positions the table on the record to evaluate: 0, or the error code.
int position(DATA4* data, const std::string* recNoText) {
  if (recNoText != nullptr) {
    char* end = nullptr;
    const long recNo = std::strtol(recNoText->c_str(), &end, 10);
    if (recNoText->empty() || *end != '\0') return E4_PARM;
    const int rc = d4go(data, recNo);
    return rc > 0 ? E4_READ : rc;
  }
  if (d4recCount(data) > 0) return d4go(data, 1);
  std::memcpy(data->record, data->recordBlank, static_cast<size_t>(d4recWidth(data)));
  return 0;
}

// Prints the four lines of a result: 0, or the error code.
int evaluate(EXPR4* expr) {
  char* value = nullptr;
  const int valueLen = expr4str(expr, &value);
  if (valueLen < 0) return valueLen;
  EXPR4KEYINFO info;
  int rc = expr4keyInfo(expr, &info);
  if (rc < 0) return rc;
  char* key = nullptr;
  const int keyLen = expr4keyWith(expr, &key, &info);
  if (keyLen < 0) return keyLen;
  std::printf("type: %c\nlength: %d\nvalue: %s\nkey: %s\n", expr4type(expr), expr4len(expr),
              printable(value, valueLen).c_str(), hexBytes(key, keyLen).c_str());
  return 0;
}

int fail(ToolContext& tool, const std::string& what, int code) {
  if (tool.c4()->errorCode >= 0) error4set(tool.c4(), code);  // codes only returned, not raised
  return tool.failed(what);
}

int run(ToolContext& tool, const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 3) return tool.usage("eval needs a table, an expression and maybe a record number");
  CODE4* c4 = tool.c4();
  const int autoOpen = c4->autoOpen;
  c4->autoOpen = 0;  // no index is needed to evaluate, and a broken one must not stop it
  DATA4* data = tool.open(args[0]);
  c4->autoOpen = autoOpen;
  if (data == nullptr) return kExitFailed;
  int result = kExitOk;
  int rc = position(data, args.size() == 3 ? &args[2] : nullptr);
  if (rc < 0) {
    result = fail(tool, args[0], rc);
  } else {
    EXPR4* expr = nullptr;
    rc = expr4parseLow(data, args[1].c_str(), nullptr, &expr);
    if (rc == 0) rc = evaluate(expr);
    if (rc < 0) result = fail(tool, args[1], rc);
    expr4free(expr);
  }
  d4close(data);
  return result;
}

const ToolCommandRegistration kEval({"eval", "TABLE.dbf EXPR [RECNO]", run});

}  // namespace
