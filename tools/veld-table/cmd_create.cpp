// veld-table create [--fox2x] FILE NAME:TYPE[:LEN[:DEC]]...: a new table in Visual FoxPro style
// (FoxPro 2.x style with --fox2x); an existing file is not replaced.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

// Only one to five decimal digits pass, so signs, spaces and empty text are refused before
// strtoul. The bound keeps the value within unsigned short: "70000" passes the digit test and is
// refused here.
bool parseNumber(const std::string& text, unsigned short* out) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
  if (v > 65535) return false;
  *out = static_cast<unsigned short>(v);
  return true;
}

// NAME:TYPE[:LEN[:DEC]]; false when it does not have that shape.
bool parseFieldDefinition(const std::string& definition, std::string* name, FIELD4INFO* info) {
  // Splits at every colon and keeps empty parts, so "AGE:N:3:" gives AGE, N, 3 and an empty DEC,
  // which parseNumber then refuses.
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t colon; (colon = definition.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(definition.substr(start, colon - start));
  parts.push_back(definition.substr(start));
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || parts[1].size() != 1) return false;
  *name = parts[0];
  *info = FIELD4INFO{nullptr, static_cast<short>(std::toupper(static_cast<unsigned char>(parts[1][0]))), 0, 0, 0};
  if (parts.size() > 2 && !parseNumber(parts[2], &info->len)) return false;
  if (parts.size() > 3 && !parseNumber(parts[3], &info->dec)) return false;
  return true;
}

int run(ToolContext& tool, const std::vector<std::string>& args) {
  size_t i = 0;
  bool fox2x = false;
  if (i < args.size() && args[i] == "--fox2x") {
    fox2x = true;
    ++i;
  }
  // After the optional flag there must be a file and at least one field definition.
  if (args.size() < i + 2) return tool.usage("create needs a file and at least one field");
  const std::string file = args[i++];
  std::vector<std::string> names;
  std::vector<FIELD4INFO> fields;
  names.reserve(args.size());
  for (; i < args.size(); ++i) {
    FIELD4INFO info;
    std::string name;
    if (!parseFieldDefinition(args[i], &name, &info)) return tool.usage("field '" + args[i] + "' is not NAME:TYPE[:LEN[:DEC]]");
    names.push_back(name);
    fields.push_back(info);
  }
  // The name pointers are taken only after the vector has stopped growing, because a push_back can
  // move the strings and leave earlier data() pointers dangling.
  for (size_t f = 0; f < fields.size(); ++f) fields[f].name = names[f].data();
  // An all-empty entry ends the field list passed to d4create.
  fields.push_back(FIELD4INFO{nullptr, 0, 0, 0, 0});

  CODE4* c4 = tool.c4();
  // The setting is made on the tool's shared CODE4 before d4create, which reads it. --fox2x gives
  // 25, and anything else gives the Visual FoxPro value.
  c4->compatibility = fox2x ? 25 : kCompatVfp;
  DATA4* data = d4create(c4, file.c_str(), fields.data(), nullptr);
  if (!data) return tool.failed(file);
  // The table is only created, then closed; a failed close is still reported as a failure.
  return d4close(data) == 0 ? kExitOk : tool.failed(file);
}

const ToolCommandRegistration kCreate({"create", "[--fox2x] FILE NAME:TYPE[:LEN[:DEC]]...", run});

}  // namespace
