// Dumping a catalog: field values in their stored encodings ('I' integers, 'B' doubles, 'W' and
// memo UTF-16 text, 'C' text without its padding), tags with key, filter, unique and descending.
#include "tools/veld-catalog/catalog_dump.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "imagedb/field_io.h"
#include "imagedb/read_context.h"
#include "imagedb/schema.h"
#include "platform/env.h"
#include "tools/cli/cli.h"
#include "tools/veld-catalog/json_text.h"

namespace veld::catalog_tool {

namespace {

struct Value {
  std::string text;
  bool quoted;  // a string in JSON, else a number
};

// Each value comes from the field type. 'B' uses %.17g, enough digits for a double to read back
// unchanged, and fits the 64-byte buffer. Types without a case take the raw field bytes.
Value FieldValue(FIELD4* f) {
  char buf[64];
  switch (f4type(f)) {
    case 'I':
      return {std::to_string(VELD_DB::ReadInt(f)), false};
    case 'B':
      std::snprintf(buf, sizeof buf, "%.17g", VELD_DB::ReadDouble(f));
      return {buf, false};
    case 'W':
      return {Utf8(VELD_DB::ReadWide(f)), true};
    case 'M':
      return {Utf8(VELD_DB::ReadMemo(f)), true};
    default: {
      std::string text(f4ptr(f), f4len(f));
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
      return {text, true};
    }
  }
}

struct TagInfo {
  std::string name, expression, filter;
  int unique, descending;
};

std::vector<TagInfo> Tags(INDEX4* index) {
  std::vector<TagInfo> tags;
  // A null index yields an empty list. Otherwise tags are walked through their next links in the
  // index's order.
  for (TAG4* t = index != nullptr ? index->tags : nullptr; t != nullptr; t = t->next) {
    const char* filter = t4filterSource(t);
    // A null filter is stored as "", so both output forms print an empty filter rather than
    // dereferencing null.
    tags.push_back({t4alias(t), t4exprSource(t), filter != nullptr ? filter : "", t4unique(t), t->descending});
  }
  return tags;
}

class Dumper {
 public:
  Dumper(const std::string& dir, bool json) : dir_(dir), json_(json) {}

  int Run() {
    if (json_) std::printf("{\"directory\": %s, \"tables\": [", JsonQuote(dir_).c_str());
    bool first = true;
    for (const VELD_DB::TableSchema* schema : VELD_DB::CatalogSchemas()) {
      // DumpCatalog guarantees that dir_ ends in a separator, so the stem is directory plus table
      // name, with ".dbf" and ".cdx" added to it.
      const std::string stem = dir_ + schema->name;
      // The code is cleared per table, so the code Failed reports and the final errorCode test in
      // Table belong to this table.
      error4set(&c4_, 0);
      DATA4* data = d4open(&c4_, (stem + ".dbf").c_str());
      if (data == nullptr) return Failed(stem + ".dbf");
      INDEX4* index = nullptr;
      // The index is optional. Without a .cdx the table is dumped with no tags.
      if (veld::platform::Env::current()->exists(stem + ".cdx")) {
        index = i4open(data, (stem + ".cdx").c_str());
        if (index == nullptr) {
          d4close(data);
          return Failed(stem + ".cdx");
        }
      }
      // A comma precedes every table entry but the first. The entry stays open so that Table can
      // append its fields, tags and rows.
      if (json_) std::printf("%s\n  {\"name\": %s", first ? "" : ",", JsonQuote(schema->name).c_str());
      first = false;
      // Tags are collected before the call, because the index is closed right after it.
      const bool read = Table(schema->name, data, Tags(index));
      if (index != nullptr) i4close(index);
      d4close(data);
      if (!read) return Failed(stem + ".dbf");
    }
    if (json_) std::printf("\n]}\n");
    return 0;
  }

 private:
  // The failure line for a file the engine could not read; returns the exit status.
  int Failed(const std::string& file) {
    // Stdout is flushed so the partial dump reaches the terminal before the failure line on
    // stderr.
    std::fflush(stdout);
    const int code = c4_.errorCode;
    return veld::cli::Failure("veld-catalog", file, veld::cli::EngineCause(error4text(&c4_, code), code));
  }

  // False when a record could not be read.
  bool Table(const char* name, DATA4* data, const std::vector<TagInfo>& tags) {
    const long count = d4recCount(data);
    std::vector<FIELD4*> fields;
    for (int i = 1; i <= d4numFields(data); ++i) fields.push_back(d4fieldJ(data, i));
    if (json_) {
      std::printf(", \"records\": %ld,\n   \"fields\": [", count);
      for (size_t i = 0; i < fields.size(); ++i)
        std::printf("%s{\"name\": %s, \"type\": \"%c\", \"length\": %lu, \"decimals\": %d}", i ? ", " : "",
                    JsonQuote(f4name(fields[i])).c_str(), f4type(fields[i]), f4len(fields[i]),
                    f4decimals(fields[i]));
      std::printf("],\n   \"tags\": [");
      for (size_t i = 0; i < tags.size(); ++i)
        std::printf("%s{\"name\": %s, \"key\": %s, \"filter\": %s, \"unique\": %d, \"descending\": %s}",
                    i ? ", " : "", JsonQuote(tags[i].name).c_str(), JsonQuote(tags[i].expression).c_str(),
                    JsonQuote(tags[i].filter).c_str(), tags[i].unique, tags[i].descending ? "true" : "false");
      std::printf("],\n   \"rows\": [");
    } else {
      std::printf("%s: %ld record%s\n  fields:", name, count, count == 1 ? "" : "s");
      for (FIELD4* f : fields) std::printf(" %s %c(%lu)", f4name(f), f4type(f), f4len(f));
      std::printf("\n");
      for (const TagInfo& t : tags)
        std::printf("  tag %s: %s for %s%s%s\n", t.name.c_str(), t.expression.c_str(), t.filter.c_str(),
                    t.unique ? ", unique" : "", t.descending ? ", descending" : "");
    }
    // Records are numbered from 1 to d4recCount. A failed d4go stops the table with false.
    for (long rec = 1; rec <= count; ++rec) {
      if (d4go(data, rec) != 0) return false;
      Row(rec, d4deleted(data) != 0, fields);
    }
    if (json_) std::printf("]}");
    else std::printf("\n");
    // Even when every d4go succeeded, a negative errorCode left by a field read marks the table
    // unreadable.
    return c4_.errorCode >= 0;
  }

  void Row(long rec, bool deleted, const std::vector<FIELD4*>& fields) {
    if (json_) {
      // Rows start at record 1, so rec > 1 puts the comma before every row but the first.
      std::printf("%s\n    {\"#\": %ld, \"deleted\": %s", rec > 1 ? "," : "", rec, deleted ? "true" : "false");
      for (FIELD4* f : fields) {
        const Value v = FieldValue(f);
        std::printf(", %s: %s", JsonQuote(f4name(f)).c_str(), v.quoted ? JsonQuote(v.text).c_str() : v.text.c_str());
      }
      std::printf("}");
      return;
    }
    std::printf("  #%ld%s", rec, deleted ? " (deleted)" : "");
    for (FIELD4* f : fields) {
      const Value v = FieldValue(f);
      // Text mode also quotes strings through JsonQuote, so embedded spaces, quotes and control
      // characters stay visible and unambiguous.
      std::printf(" %s=%s", f4name(f), v.quoted ? JsonQuote(v.text).c_str() : v.text.c_str());
    }
    std::printf("\n");
  }

  std::string dir_;
  bool json_;
  VELD_DB::ReadOnlyContext context_;
  // This reference is bound after context_ is constructed only because it is declared after
  // context_. Moving it above context_ would bind it to an unbuilt object.
  CODE4& c4_ = *context_.get();
};

}  // namespace

int DumpCatalog(const std::string& dir, bool json) {
  std::string d = dir;
  // A separator is appended unless one of either kind is already there: "cat" becomes "cat/",
  // "cat\" is kept, and "" becomes "/".
  if (d.empty() || (d.back() != '\\' && d.back() != '/')) d.push_back('/');
  return Dumper(d, json).Run();
}

}  // namespace veld::catalog_tool
