// Checking a catalog directory table by table with the engine's validators, then the counters.
#include "imagedb/catalog_check.h"

#include <algorithm>
#include <map>

#include "engine/engine.h"
#include "imagedb/field_io.h"
#include "imagedb/read_context.h"
#include "imagedb/schema.h"
#include "platform/env.h"

namespace VELD_DB {

namespace {

// Lets the engine's report callback, which gets only a void pointer, add each problem to the right
// result under the right table name.
struct Reporter {
  CatalogCheck* check;
  std::string table;
};

// Matches the callback d4verify takes, a context pointer and a problem text, and appends one
// "table: problem" line, e.g. "image: bad memo" for table "image".
void Report(void* context, const char* problem) {
  auto* r = static_cast<Reporter*>(context);
  r->check->problems.push_back(r->table + ": " + problem);
}

// The largest value of an integer field over the records that are not deleted.
int32_t LargestID(DATA4* data, const char* field) {
  // Starts at 0, so a table with no field of that name, no records or only deleted ones gives 0.
  // Records are numbered from 1, and a record d4go cannot reach is skipped. Example: live IDs 3
  // and 7 and a deleted 9 give 7.
  FIELD4* f = d4field(data, field);
  int32_t largest = 0;
  if (f == nullptr) return largest;
  for (long rec = 1; rec <= d4recCount(data); ++rec)
    if (d4go(data, rec) == 0 && !d4deleted(data)) largest = std::max(largest, ReadInt(f));
  return largest;
}

// Checks each table through one read-only engine context, reused from table to table. Each problem
// goes to check_->problems and one summary line per table goes to check_->notes.
class Checker {
 public:
  Checker(const std::string& dir, CatalogCheck* check) : dir_(dir), check_(check) {}

  void Table(const TableSchema& schema, std::map<std::string, int32_t>* largest) {
    const std::string stem = dir_ + schema.name;
    Reporter reporter{check_, schema.name};
    // The error code is cleared first, so the code reported when the open fails comes from this
    // open only.
    error4set(&c4_, 0);
    DATA4* data = d4open(&c4_, (stem + ".dbf").c_str());
    if (data == nullptr) {
      Report(&reporter, ("cannot be opened: engine error " + std::to_string(c4_.errorCode)).c_str());
      return;
    }
    // Problems found are already reported through the callback; only a negative result, a failed
    // read, is reported here.
    const long problems = d4verify(data, Report, &reporter);
    if (problems < 0) Report(&reporter, ("cannot be read: engine error " + std::to_string(problems)).c_str());
    // The note grows to e.g. "image: 120 records, NAME 120 keys".
    std::string note = std::string(schema.name) + ": " + std::to_string(d4recCount(data)) + " records";
    if (!schema.tags.empty()) note += IndexNote(data, stem + ".cdx", &reporter);
    check_->notes.push_back(note);
    // Only the five counter-keyed tables record a largest ID, keyed by field name, for the
    // administrative table to use later.
    if (const char* id = HandedOutID(schema)) (*largest)[id] = LargestID(data, id);
    // Compares addresses, not names. It works only because CheckCatalog checks this table last,
    // after the map has been filled.
    if (&schema == &kAdministrativeInfoSchema) Counters(data, *largest, &reporter);
    // Cleared again so a failure found above does not carry into the close or into the next
    // table's open.
    error4set(&c4_, 0);
    d4close(data);
  }

 private:
  // The ID whose counter hands out the keys of this table, or null.
  static const char* HandedOutID(const TableSchema& schema) {
    static const std::pair<const TableSchema*, const char*> kOwners[] = {
        {&kImageTableSchema, "imageID"},     {&kPathnameTableSchema, "pathID"}, {&kAlbumTableSchema, "albumID"},
        {&kKeywordTableSchema, "keywordID"}, {&kROFTableSchema, "ROFID"},
    };
    for (const auto& [owner, id] : kOwners)
      if (owner == &schema) return id;
    return nullptr;
  }

  // Checks that the file exists before opening it, so a missing index and an unreadable one are
  // reported apart. Returns one ", TAG n keys" piece per tag, or "" after a problem.
  std::string IndexNote(DATA4* data, const std::string& cdx, Reporter* reporter) {
    if (!veld::platform::Env::current()->exists(cdx)) {
      Report(reporter, "compound index missing");
      return "";
    }
    INDEX4* index = i4open(data, cdx.c_str());
    if (index == nullptr) {
      Report(reporter, ("index cannot be opened: engine error " + std::to_string(c4_.errorCode)).c_str());
      return "";
    }
    I4CHECK report{};
    const int rc = i4check(index, data, &report);
    if (rc != 0)
      Report(reporter, report.problem[0] != '\0' ? report.problem : ("index error " + std::to_string(rc)).c_str());
    std::string note;
    // At most 64 tags are read, whatever count the report gives.
    for (int t = 0; t < report.tags && t < 64; ++t)
      note += std::string(", ") + report.tag[t].name + " " + std::to_string(report.tag[t].keys) + " keys";
    i4close(index);
    return note;
  }

  // Each counter must lie above every ID already stored, or the next add would reuse one.
  static void Counters(DATA4* admin, const std::map<std::string, int32_t>& largest, Reporter* reporter) {
    // d4top moves to the first record, the one that holds the counters. A nonzero result means
    // there is none to compare.
    if (d4top(admin) != 0) {
      Report(reporter, "no administrative record");
      return;
    }
    for (const auto& [id, value] : largest) {
      FIELD4* counter = d4field(admin, id.c_str());
      // The counter must be strictly above the stored ID. Example: a largest imageID of 41 with a
      // counter of 41 is reported, while 42 passes. Counter fields the record lacks are skipped.
      if (counter != nullptr && ReadInt(counter) <= value)
        Report(reporter, ("counter " + id + " " + std::to_string(ReadInt(counter)) + " is not above the largest " +
                          id + " stored, " + std::to_string(value))
                             .c_str());
    }
  }

  std::string dir_;
  CatalogCheck* check_;
  ReadOnlyContext context_;
  // Bound to the CODE4 inside context_. It works because context_ is declared, and so built,
  // before this reference.
  CODE4& c4_ = *context_.get();
};

}  // namespace

CatalogCheck CheckCatalog(const std::string& dir) {
  CatalogCheck check;
  std::string d = dir;
  // "C:\cat" becomes "C:\cat\", "C:/cat/" stays as it is, and "" becomes "\".
  if (d.empty() || (d.back() != '\\' && d.back() != '/')) d.push_back('\\');
  Checker checker(d, &check);
  std::map<std::string, int32_t> largest;
  // administrativeInfo comes first in the catalog order; its counters are checked last.
  const auto schemas = CatalogSchemas();
  // Starts at 1, leaving out schemas[0], so the largest IDs are all gathered before the counters
  // are compared.
  for (size_t i = 1; i < schemas.size(); ++i) checker.Table(*schemas[i], &largest);
  checker.Table(*schemas[0], &largest);
  return check;
}

}  // namespace VELD_DB
