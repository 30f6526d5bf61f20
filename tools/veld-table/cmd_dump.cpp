// veld-table dump [--json] FILE: the header, the fields and every record; with --json one object
// with "fields" and "records" (each record keyed by field name, plus "_deleted").
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tools/veld-table/field_text.h"
#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

void printHeader(DATA4* data) {
  const DATA4FILE* d = data->dataFile;
  std::printf("file: %s\n", d->name);
  std::printf("style: %s (version 0x%02X)\n", d->compatibility == kCompatVfp ? "Visual FoxPro" : "FoxPro 2.x",
              d->version);
  std::printf("last update (yy/mm/dd): %02u/%02u/%02u\n", d->header[1], d->header[2], d->header[3]);
  std::printf("records: %lu\nheader length: %u\nrecord length: %u\ntable flags: 0x%02X\ncode page mark: %u\n",
              d->recCount, d->headerLen, d->recLen, d->tableFlags, d->codePage);
  if (d->hasMemoFile) std::printf("memo block size: %u\n", d->memoBlockSize);
  std::printf("fields: %d\n", d4numFields(data));
  for (int i = 1; i <= d4numFields(data); ++i) {
    const FIELD4* f = d4fieldJ(data, i);
    std::printf("  %-10s %c %5u %3u  offset %u%s%s\n", f->name, f->type, f->len, f->dec, f->offset,
                f->nullable ? "  nullable" : "", f->binary == 1 ? "  binary" : "");
  }
}

int dumpText(DATA4* data) {
  printHeader(data);
  std::printf("records:\n");
  int rc;
  for (rc = d4top(data); rc == 0; rc = d4skip(data, 1)) {
    std::printf("  %ld%s:", d4recNo(data), d4deleted(data) ? " (deleted)" : "");
    for (int i = 1; i <= d4numFields(data); ++i) {
      FIELD4* f = d4fieldJ(data, i);
      std::printf(" %s=%s", f->name, f4null(f) ? "NULL" : fieldToText(f).c_str());
    }
    std::printf("\n");
  }
  return rc < 0 ? rc : 0;
}

int dumpJson(DATA4* data) {
  std::string out = "{\"fields\":[";
  for (int i = 1; i <= d4numFields(data); ++i) {
    const FIELD4* f = d4fieldJ(data, i);
    if (i > 1) out += ',';
    out += "{\"name\":" + jsonString(f->name) + ",\"type\":" + jsonString(std::string(1, f->type)) +
           ",\"len\":" + std::to_string(f->len) + ",\"dec\":" + std::to_string(f->dec) + "}";
  }
  out += "],\"records\":[";
  int rc;
  bool first = true;
  for (rc = d4top(data); rc == 0; rc = d4skip(data, 1)) {
    out += first ? "{" : ",{";
    first = false;
    out += std::string("\"_deleted\":") + (d4deleted(data) ? "true" : "false");
    for (int i = 1; i <= d4numFields(data); ++i) {
      FIELD4* f = d4fieldJ(data, i);
      out += "," + jsonString(f->name) + ":" + fieldToJson(f);
    }
    out += "}";
    if (data->c4->errorCode < 0) break;
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
  return rc < 0 ? rc : data->c4->errorCode < 0 ? data->c4->errorCode : 0;
}

int run(ToolContext& tool, const std::vector<std::string>& args) {
  const bool json = !args.empty() && args[0] == "--json";
  if (args.size() != (json ? 2u : 1u)) return tool.usage("dump needs one file");
  const std::string& file = args.back();
  DATA4* data = tool.open(file);
  if (!data) return kExitFailed;
  const int rc = json ? dumpJson(data) : dumpText(data);
  const int result = rc < 0 ? tool.failed(file) : kExitOk;
  d4close(data);
  return result;
}

const ToolCommandRegistration kDump({"dump", "[--json] FILE", run});

}  // namespace
