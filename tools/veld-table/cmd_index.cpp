// veld-table index TABLE.dbf INDEX.cdx --tag NAME:EXPR[:FILTER[:UNIQUE[:DESCENDING]]]...: creates the
// index under that name with those tags, built over the records already in the table. UNIQUE is a
// unique setting (0, 20, 25, -340, 15, -360), DESCENDING 0 or 10.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tools/veld-table/table_index.h"
#include "tools/veld-table/tool_command.h"

namespace {

// One parsed --tag. The strings live here so that the TAG4INFO entries built later can point into
// them.
struct TagText {
  std::string name, expr, filter;
  short unique = 0;
  unsigned short descending = 0;
};

// The whole text must be consumed, so "20x" is refused while "-340" is accepted.
bool parseNumber(const std::string& text, long* out) {
  char* end = nullptr;
  *out = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && end && *end == 0;
}

// NAME:EXPR[:FILTER[:UNIQUE[:DESCENDING]]]; false with *problem set when it is not one.
bool parseTag(const std::string& text, TagText* tag, std::string* problem) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
    parts.push_back(text.substr(from, colon - from));
  parts.push_back(text.substr(from));
  // Name and expression must be non-empty; an empty FILTER is allowed and means no filter.
  if (parts.size() < 2 || parts.size() > 5 || parts[0].empty() || parts[1].empty()) {
    *problem = "a tag is NAME:EXPR[:FILTER[:UNIQUE[:DESCENDING]]], not '" + text + "'";
    return false;
  }
  tag->name = parts[0];
  tag->expr = parts[1];
  if (parts.size() > 2) tag->filter = parts[2];
  long n = 0;
  // An empty UNIQUE or DESCENDING keeps 0, so "T:NAME:::10" sets only descending.
  if (parts.size() > 3 && !parts[3].empty()) {
    // The comma expression sets *problem and returns false in one statement.
    if (!parseNumber(parts[3], &n)) return *problem = "unique setting '" + parts[3] + "' is not a number", false;
    tag->unique = static_cast<short>(n);
  }
  if (parts.size() > 4 && !parts[4].empty()) {
    if (!parseNumber(parts[4], &n)) return *problem = "descending setting '" + parts[4] + "' is not a number", false;
    tag->descending = static_cast<unsigned short>(n);
  }
  return true;
}

int run(ToolContext& tool, const std::vector<std::string>& args) {
  if (args.size() < 4) return tool.usage("index needs a table, an index file and at least one --tag");
  std::vector<TagText> tags;
  // Everything from the third argument on must come in --tag VALUE pairs. A stray word, or a --tag
  // with nothing after it, is a usage error.
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] != "--tag" || i + 1 >= args.size()) return tool.usage("expected --tag NAME:EXPR[...], not '" + args[i] + "'");
    TagText tag;
    std::string problem;
    if (!parseTag(args[++i], &tag, &problem)) return tool.usage(problem);
    tags.push_back(tag);
  }
  std::vector<TAG4INFO> info;
  // The c_str() pointers refer into tags, which is not changed after this, so they stay valid
  // through i4create.
  for (const TagText& t : tags)
    info.push_back(TAG4INFO{t.name.c_str(), t.expr.c_str(), t.filter.empty() ? nullptr : t.filter.c_str(), t.unique,
                            t.descending});
  // An all-empty entry ends the tag list for i4create.
  info.push_back(TAG4INFO{nullptr, nullptr, nullptr, 0, 0});
  DATA4* data = tool.open(args[0]);
  if (!data) return kExitFailed;
  INDEX4* index = i4create(data, args[1].c_str(), info.data());
  int result = kExitOk;
  // Equal keys under a unique tag get their own message. The code is cleared so that it is not
  // left set on the shared CODE4 when the table is closed below.
  if (!index && tool.c4()->errorCode == R4_UNIQUE) {
    error4set(tool.c4(), 0);
    std::fprintf(stderr, "veld-table: %s: a unique tag found equal keys\n", args[1].c_str());
    result = kExitFailed;
  } else if (!index) {
    result = tool.failed(args[1]);
  } else {
    std::printf("%s: %zu tag%s\n", args[1].c_str(), tags.size(), tags.size() == 1 ? "" : "s");
  }
  const int closed = d4close(data);
  // An earlier failure keeps its own status; otherwise a failed close turns success into failure.
  return result != kExitOk ? result : closed == 0 ? kExitOk : tool.failed(args[0]);
}

const ToolCommandRegistration kIndex({"index", "TABLE.dbf INDEX.cdx --tag NAME:EXPR[:FILTER[:UNIQUE[:DESCENDING]]]...", run});

}  // namespace
