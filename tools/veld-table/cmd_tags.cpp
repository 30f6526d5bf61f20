// veld-table tags INDEX.cdx: the tags of an index file, in directory order, with their expression,
// filter, unique and descending settings, key length and number of keys.
#include <cstdio>

#include "engine/engine.h"
#include "tools/veld-table/tool_command.h"
#include "tools/veld-table/tool_context.h"

namespace {

// Counts by stepping the cursor one key at a time from the first. It stops when a step fails or
// moves nothing, which happens after the last key. A negative t4first code is returned instead of
// a count, so the caller prints "keys unreadable".
long countKeys(TAG4* tag) {
  long n = 0;
  int rc = t4first(tag);
  while (rc == 0 && tag->state == T4_ON) {
    ++n;
    long moved = 0;
    if (t4step(tag, 1, &moved) != 0 || moved == 0) break;
  }
  // The cursor is released before returning, whichever way the loop ended.
  t4cursorRelease(tag);
  return rc < 0 ? rc : n;
}

int run(ToolContext& tool, const std::vector<std::string>& args) {
  if (args.size() != 1) return tool.usage("tags needs one index file");
  INDEX4* index = i4openFile(tool.c4(), args[0].c_str());
  if (!index) return tool.failed(args[0]);
  int result = kExitOk;
  for (TAG4* t = index->tags; t; t = t->next) {
    // Bit 0x01 is read as unique and 0x04 as candidate; unique is tested first.
    const unsigned char type = t->header.typeCode;
    const long keys = countKeys(t);
    std::printf("%-10s key %s\n", t4alias(t), t4exprSource(t));
    std::printf("           filter %s\n", t4filterSource(t) ? t4filterSource(t) : "(none)");
    std::printf("           %s%s, key length %d, ", type & 0x01 ? "unique" : type & 0x04 ? "candidate" : "duplicates allowed",
                t->descending ? ", descending" : "", t4keyLen(t));
    if (keys < 0) {
      std::printf("keys unreadable\n");
      result = tool.failed(args[0]);
    } else {
      std::printf("%ld key%s\n", keys, keys == 1 ? "" : "s");
    }
  }
  // The index was opened on its own, without a table, so it is closed directly rather than through
  // d4close.
  const int closed = i4closeLow(index);
  return result != kExitOk ? result : closed == 0 ? kExitOk : tool.failed(args[0]);
}

const ToolCommandRegistration kTags({"tags", "INDEX.cdx", run});

}  // namespace
