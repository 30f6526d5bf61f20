// The repair of a catalog directory: the record count of every data file against its length, the
// tags of every compound index against the records, then the counters of the administrative
// record. Each table is first examined read-only and written only when something is wrong.
#include "imagedb/catalog_repair.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/engine.h"
#include "imagedb/catalog_check.h"
#include "imagedb/definition_lists.h"
#include "imagedb/field_io.h"
#include "imagedb/read_context.h"
#include "imagedb/schema.h"
#include "platform/env.h"

namespace VELD_DB {

namespace {

using veld::platform::Env;
using veld::platform::SysError;

// Little-endian, e.g. bytes 01 02 00 00 give 513. The top byte is widened before its shift by 24,
// so the result comes out unsigned.
uint32_t Get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Each step opens its own engine context or file handle and closes it before the next step. Work
// it changes goes to report_->changes, and work it cannot do goes to report_->unrepaired.
class Repairer {
 public:
  Repairer(const std::string& dir, RepairReport* report) : dir_(dir), report_(report) {}

  // False when another handle has a file of the catalog open: nothing is repaired then.
  bool Alone() {
    // Each existing .dbf and .cdx is opened exclusively; files that do not exist are skipped. Only
    // a sharing violation stops the repair; any other open error is passed over. Each handle is
    // released at the end of its pass.
    for (const TableSchema* schema : CatalogSchemas()) {
      for (const char* ext : {".dbf", ".cdx"}) {
        const std::string path = dir_ + schema->name + ext;
        if (!Env::current()->exists(path)) continue;
        veld::platform::OpenOptions o;
        o.access = veld::platform::Access::read;
        o.share = veld::platform::ShareMode::exclusive;
        std::unique_ptr<veld::platform::File> f;
        if (Env::current()->open(path, o, &f) == SysError::sharingViolation) {
          report_->unrepaired.push_back(std::string(schema->name) + ": open elsewhere; close the catalog everywhere first");
          return false;
        }
      }
    }
    return true;
  }

  // The record count against the file length; false when the table cannot be read at all.
  bool Count(const TableSchema& schema) {
    // Reads the first 12 bytes of the header: the record count at offset 4, the header length at 8
    // and the record length at 10, all little-endian.
    const std::string path = dir_ + schema.name + ".dbf";
    veld::platform::OpenOptions o;
    o.share = veld::platform::ShareMode::exclusive;
    if (!Env::current()->exists(path)) return Unrepaired(schema, "the data file is missing");
    std::unique_ptr<veld::platform::File> f;
    unsigned char h[12] = {};
    size_t got = 0;
    uint64_t length = 0;
    if (Env::current()->open(path, o, &f) != SysError::ok || f->read(0, h, sizeof h, &got) != SysError::ok ||
        got != sizeof h || f->length(&length) != SysError::ok)
      return Unrepaired(schema, "the data file cannot be read");
    const uint32_t count = Get32(h + 4);
    const uint32_t headerLen = h[8] | h[9] << 8, recLen = h[10] | h[11] << 8;
    // A header under 32 bytes or a zero record length cannot be worked out, and a zero record
    // length would divide by zero below.
    if (headerLen < 32 || recLen == 0 || length < headerLen)
      return Unrepaired(schema, "the data file's header is damaged");
    // Example: header 194, record length 100 and file length 519 give 325 bytes of records: 3
    // whole ones and 25 bytes left over, so the file is cut to 494. One byte left over is the
    // end-of-file byte and stays.
    const uint64_t held = (length - headerLen) / recLen, rest = (length - headerLen) % recLen;
    if (rest > 1) {
      // A record cut short holds no readable record; the one end-of-file byte may stay.
      if (f->setLength(headerLen + held * recLen) != SysError::ok)
        return Unrepaired(schema, "the end of a record cut short cannot be removed");
      Change(schema, "removed " + std::to_string(rest) + " bytes of a record cut short");
    }
    // The count becomes the number of whole records. A record written past a count of 2 in that
    // file is kept by writing 3.
    if (count != held) {
      unsigned char bytes[4] = {uint8_t(held), uint8_t(held >> 8), uint8_t(held >> 16), uint8_t(held >> 24)};
      // Flushed so the new count is in the file before the engine opens it in the steps below.
      if (f->write(4, bytes, 4) != SysError::ok || f->flush() != SysError::ok)
        return Unrepaired(schema, "the record count cannot be written");
      Change(schema, "record count " + std::to_string(count) + " set to " + std::to_string(held) +
                         ", the records the file holds");
    }
    return true;
  }

  // The tags against the records: rebuilt when the validator finds them wrong.
  void Tags(const TableSchema& schema) {
    // Examined through a read-only context in the inner scope. That context is gone before the
    // exclusive one is opened, and a sound index is never written.
    if (schema.tags.empty()) return;
    const std::string stem = dir_ + schema.name;
    std::string problem;
    {
      ReadOnlyContext read;
      DATA4* data = d4open(read.get(), (stem + ".dbf").c_str());
      if (data == nullptr) return (void)Unrepaired(schema, "the data file cannot be opened");
      if (!Env::current()->exists(stem + ".cdx")) {
        problem = "compound index missing";
      } else if (INDEX4* index = i4open(data, (stem + ".cdx").c_str()); index == nullptr) {
        problem = "index cannot be opened";
      } else {
        I4CHECK check{};
        // The engine's text names the problem in the change line; "index damaged" is used when it
        // gives none.
        if (i4check(index, data, &check) != 0) problem = check.problem[0] ? check.problem : "index damaged";
        i4close(index);
      }
      error4set(read.get(), 0);
      d4close(data);
    }
    if (problem.empty()) return;
    ExclusiveContext write;
    DATA4* data = d4open(write.get(), (stem + ".dbf").c_str());
    if (data == nullptr) return (void)Unrepaired(schema, "the data file cannot be opened for writing");
    // The index is made anew from the catalog's definitions, whatever state its file is in.
    const TagList tags(schema.tags);
    // Made anew from the schema's tag definitions. Success is judged by closing the data file; a
    // failed create counts as -1.
    INDEX4* index = i4create(data, (stem + ".cdx").c_str(), tags.entries());
    const int rc = index == nullptr ? -1 : d4close(data);
    if (rc != 0) return (void)Unrepaired(schema, "the tags cannot be rebuilt: engine error " + std::to_string(write.get()->errorCode));
    Change(schema, "tags rebuilt from the records (" + problem + ")");
  }

  // Each counter above the largest identifier stored under it.
  void Counters() {
    // The same owner pairs the checker uses: each of the five tables with the ID its counter hands
    // out.
    static const std::pair<const TableSchema*, const char*> kOwners[] = {
        {&kImageTableSchema, "imageID"},     {&kPathnameTableSchema, "pathID"}, {&kAlbumTableSchema, "albumID"},
        {&kKeywordTableSchema, "keywordID"}, {&kROFTableSchema, "ROFID"},
    };
    std::map<std::string, int32_t> largest;
    {
      ReadOnlyContext read;
      for (const auto& [schema, id] : kOwners) {
        DATA4* data = d4open(read.get(), (dir_ + schema->name + ".dbf").c_str());
        // A table that cannot be opened gets no entry, so its counter is left as it is. A table
        // lacking the field gets 0.
        if (data == nullptr) continue;
        FIELD4* f = d4field(data, id);
        int32_t most = 0;
        for (long rec = 1; f != nullptr && rec <= d4recCount(data); ++rec)
          if (d4go(data, rec) == 0 && !d4deleted(data)) most = std::max(most, ReadInt(f));
        largest[id] = most;
        error4set(read.get(), 0);
        d4close(data);
      }
    }
    const std::string admin = dir_ + kAdministrativeInfoSchema.name + ".dbf";
    std::map<std::string, int32_t> raise;  // counter -> its new value
    {
      ReadOnlyContext read;
      DATA4* data = d4open(read.get(), admin.c_str());
      if (data == nullptr || d4top(data) != 0)
        return (void)Unrepaired(kAdministrativeInfoSchema, "no administrative record");
      for (const auto& [id, most] : largest) {
        FIELD4* counter = d4field(data, id.c_str());
        // Only counters at or below the stored ID are raised, to one above it. Example: largest 41
        // and counter 30 give 42. The change line is written here, before the write below.
        if (counter == nullptr || ReadInt(counter) > most) continue;
        raise[id] = most + 1;
        Change(kAdministrativeInfoSchema, "counter " + id + " " + std::to_string(ReadInt(counter)) + " raised to " +
                                              std::to_string(most + 1) + ", above the largest " + id + " stored");
      }
      d4close(data);
    }
    // Nothing to raise, so the administrative table is not opened for writing.
    if (raise.empty()) return;
    ExclusiveContext write;
    DATA4* data = d4open(write.get(), admin.c_str());
    if (data == nullptr || d4top(data) != 0)
      return (void)Unrepaired(kAdministrativeInfoSchema, "the counters cannot be written");
    for (const auto& [id, value] : raise) AssignInt(d4field(data, id.c_str()), value);
    // Closing writes the assigned values, so a failed close means the counters were not written.
    if (d4close(data) != 0) Unrepaired(kAdministrativeInfoSchema, "the counters cannot be written");
  }

 private:
  // Returns false so that Count can end with it directly.
  bool Unrepaired(const TableSchema& schema, const std::string& what) {
    report_->unrepaired.push_back(std::string(schema.name) + ": " + what);
    return false;
  }
  void Change(const TableSchema& schema, const std::string& what) {
    report_->changes.push_back(std::string(schema.name) + ": " + what);
  }

  std::string dir_;
  RepairReport* report_;
};

}  // namespace

// Works in a fixed order: the catalog's presence, then no other handle open, then each table's
// count, then its tags (only when the count step succeeded), and the counters last, once the
// records are counted.
RepairReport RepairCatalog(const std::string& dir) {
  RepairReport report;
  std::string d = dir;
  if (d.empty() || (d.back() != '\\' && d.back() != '/')) d.push_back('\\');
  if (!Env::current()->exists(d + kAdministrativeInfoSchema.name + ".dbf")) {
    report.unrepaired.push_back("no catalog in " + dir + " (administrativeInfo.dbf is missing)");
    return report;
  }
  Repairer repairer(d, &report);
  if (!repairer.Alone()) return report;
  for (const TableSchema* schema : CatalogSchemas())
    if (repairer.Count(*schema)) repairer.Tags(*schema);
  repairer.Counters();
  // What the validator still finds is what could not be repaired (when nothing was reported yet).
  if (report.unrepaired.empty())
    for (const std::string& problem : CheckCatalog(d).problems) report.unrepaired.push_back(problem);
  return report;
}

}  // namespace VELD_DB
