// Index helpers of veld-table: the index beside a table, named indexes, the validator's report,
// printable keys and records.
#include "tools/veld-table/table_index.h"

#include <cstdio>
#include <filesystem>

#include "engine/engine.h"
#include "tools/veld-table/field_text.h"
#include "tools/veld-table/tool_command.h"

int toolOpenBesideIndex(ToolContext& tool, DATA4* data) {
  // Any open index, such as a production index opened with the table, counts as present, and
  // nothing more is opened.
  if (data->indexes) return kExitOk;
  // Both spellings are tried for case-sensitive filesystems; the first that exists is opened. If
  // exists reports an error, that spelling is treated as absent.
  for (const char* ext : {".cdx", ".CDX"}) {
    std::filesystem::path beside(data->dataFile->name);
    beside.replace_extension(ext);
    std::error_code ec;
    if (!std::filesystem::exists(beside, ec)) continue;
    return toolOpenIndex(tool, data, beside.string()) ? kExitOk : kExitFailed;
  }
  return kExitOk;
}

namespace {

// The index of data stored in the file cdx, when the table already has it open (its production
// index, opened with the table when its header says it has one).
INDEX4* findOpenIndex(DATA4* data, const std::string& cdx) {
  for (INDEX4* i = data->indexes; i; i = i->next) {
    std::error_code ec;
    // equivalent compares file identity, so a differently written path to the same file still
    // matches; if either path cannot be resolved, the error code makes it a non-match rather than
    // an exception.
    if (std::filesystem::equivalent(i4fileName(i), cdx, ec)) return i;
  }
  return nullptr;
}

}  // namespace

INDEX4* toolOpenIndex(ToolContext& tool, DATA4* data, const std::string& cdx) {
  // Reusing the open index avoids opening the same file a second time for the table.
  if (INDEX4* open = findOpenIndex(data, cdx)) return open;
  INDEX4* index = i4open(data, cdx.c_str());
  if (!index) tool.failed(cdx);
  return index;
}

TAG4* toolOpenTag(ToolContext& tool, DATA4* data, const std::string& cdx, const std::string& name) {
  if (!toolOpenIndex(tool, data, cdx)) return nullptr;
  TAG4* tag = d4tag(data, name.c_str());
  if (!tag) {
    // The failure is reported under the tag name rather than the file name, since the index itself
    // opened.
    tool.failed(name);
    return nullptr;
  }
  // The found tag becomes the table's selected tag before it is returned.
  d4tagSelect(data, tag);
  return tag;
}

int toolCheckIndex(ToolContext& tool, DATA4* data, const std::string& cdx) {
  INDEX4* index = toolOpenIndex(tool, data, cdx);
  if (!index) return kExitFailed;
  I4CHECK report;
  const int rc = i4check(index, data, &report);
  // At most 64 tags are printed, even when the report counts more.
  for (int t = 0; t < report.tags && t < 64; ++t)
    std::printf("%s: tag %s: %ld keys, %d levels, %ld nodes\n", cdx.c_str(), report.tag[t].name,
                report.tag[t].keys, report.tag[t].depth, report.tag[t].nodes);
  if (rc == 0) {
    std::printf("%s: %ld free nodes\n%s: sound\n", cdx.c_str(), report.freeNodes, cdx.c_str());
    return kExitOk;
  }
  // A problem text from the validator is printed instead of the engine error, and the engine error
  // is then cleared so that it is not reported again later. Without that text, failed() reports
  // the engine's own error.
  if (report.problem[0]) {
    std::printf("%s: %s\n", cdx.c_str(), report.problem);
    error4set(tool.c4(), 0);
    return kExitFailed;
  }
  return tool.failed(cdx);
}

std::string toolKeyText(const TAG4* tag, const uint8_t* key) {
  const int len = t4keyLen(tag);
  // Character keys are printed as their raw t4keyLen bytes, padding included; other keys become
  // two hex digits per byte, for example bytes 0x01 0xAB give "01AB".
  if (tag->keyInfo.type == 'C') return std::string(reinterpret_cast<const char*>(key), len);
  std::string hex;
  char b[3];
  for (int i = 0; i < len; ++i) {
    std::snprintf(b, sizeof b, "%02X", key[i]);
    hex += b;
  }
  return hex;
}

void toolPrintRecord(DATA4* data) {
  std::printf("%ld%s:", d4recNo(data), d4deleted(data) ? " (deleted)" : "");
  for (int i = 1; i <= d4numFields(data); ++i) {
    FIELD4* f = d4fieldJ(data, i);
    // Null fields print as NULL. Other fields go through fieldToText with the default MemoText, so
    // memo text is read as UTF-16.
    std::printf(" %s=%s", f->name, f4null(f) ? "NULL" : fieldToText(f).c_str());
  }
  std::printf("\n");
}
