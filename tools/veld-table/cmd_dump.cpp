// veld-table dump [--json] [--memo-encoding E] FILE: the header, the fields and every record; with
// --json one object with "fields" and "records" (each record keyed by field name, plus "_deleted").
// Memo text is read as memo_text.h chooses.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tools/veld-table/field_text.h"
#include "tools/veld-table/memo_text.h"
#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

// Reads the header straight from the open DATA4FILE. The three update bytes are printed as stored,
// two digits each, with no century added.
void printHeader(DATA4* data) {
  const DATA4FILE* d = data->dataFile;
  std::printf("file: %s\n", d->name);
  // Any compatibility other than the Visual FoxPro value is labelled FoxPro 2.x.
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

int dumpText(DATA4* data, const MemoText& memo) {
  printHeader(data);
  std::printf("records:\n");
  int rc;
  // d4top and d4skip return a positive code at end of file, which ends the loop normally; only a
  // negative code is an error.
  for (rc = d4top(data); rc == 0; rc = d4skip(data, 1)) {
    std::printf("  %ld%s:", d4recNo(data), d4deleted(data) ? " (deleted)" : "");
    for (int i = 1; i <= d4numFields(data); ++i) {
      FIELD4* f = d4fieldJ(data, i);
      // Null is tested first, so fieldToText never converts a null value.
      std::printf(" %s=%s", f->name, f4null(f) ? "NULL" : fieldToText(f, memo).c_str());
    }
    std::printf("\n");
  }
  return rc < 0 ? rc : 0;
}

// Builds the whole document in one string and writes it at the end. After an error the records
// gathered so far are still closed off with "]}" and written.
int dumpJson(DATA4* data, const MemoText& memo) {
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
      out += "," + jsonString(f->name) + ":" + fieldToJson(f, memo);
    }
    out += "}";
    // Conversions inside fieldToJson can leave an error on the shared CODE4 without returning one,
    // so it is checked after each record. The loop stops there, and the return below reports that
    // code.
    if (data->c4->errorCode < 0) break;
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
  // A negative skip code is reported first, then any stored error code. A positive end-of-file
  // code counts as success.
  return rc < 0 ? rc : data->c4->errorCode < 0 ? data->c4->errorCode : 0;
}

int run(ToolContext& tool, const std::vector<std::string>& args) {
  bool json = false;
  std::string encoding = "auto", file;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--memo-encoding" && i + 1 < args.size()) {
      encoding = args[++i];
    } else if (args[i].empty() || args[i][0] == '-' || !file.empty()) {
      return tool.usage("unexpected argument " + args[i]);
    } else {
      file = args[i];
    }
  }
  if (file.empty()) return tool.usage("dump needs one file");
  DATA4* data = tool.open(file);
  if (!data) return kExitFailed;
  MemoText memo;
  // memoTextFor returns false for an encoding it does not recognise, and that is treated as a
  // usage error rather than a failure.
  if (!memoTextFor(data, encoding, &memo)) {
    d4close(data);
    return tool.usage("--memo-encoding takes auto, utf16, codepage or a code page number, not " + encoding);
  }
  const int rc = json ? dumpJson(data, memo) : dumpText(data, memo);
  const int result = rc < 0 ? tool.failed(file) : kExitOk;
  d4close(data);
  return result;
}

const ToolCommandRegistration kDump({"dump", "[--json] [--memo-encoding auto|utf16|codepage|CP] FILE", run});

}  // namespace
