// Check: the conversion run into an in-memory new catalog, so that nothing is written, with every
// blocker noted instead of ending the run: the tables and fields the passes read, missing pathname
// rows, repeated image paths and album titles. Also the list of duplicates a failed Convert names.
#include <algorithm>

#include "conversion/driver/driver.h"
#include "conversion/driver/memory_target.h"
#include "platform/codepage.h"
#include "platform/env.h"

namespace veld::conversion {

namespace {

// One table the passes read. A missing optional table is not a blocker. The index, when there is
// one, is tried with SetCurrentIndex. The fields are tried on the table's first row.
struct TableFields {
  const char* table;
  bool optional;
  const char* index;  // the index the passes seek on, or null
  std::vector<const char*> fields;
};

// The list is built once, on the first call, and shared by every check.
const std::vector<TableFields>& SourceSchema() {
  static const std::vector<TableFields> kTables = {
      {"administrativeInfo", false, nullptr, {"vacuumNeeded"}},
      {"pathnameTable", false, "pathnameIDIndex", {"pathnameID", "pathname"}},
      {"imageTable",
       false,
       "imageIDIndex",
       {"imageID", "pathnameID", "fileName", "fileSysModificationDate", "fileSysSize", "presentationDate",
        "presentationDateSource", "imageWidth", "imageHeight", "latitude", "longitude", "GPSSource", "hidden",
        "archived", "PhotoOriginal", "internalStatusField"}},
      {"managedFolderTable", false, nullptr, {"pathNameID", "usage"}},
      {"EXIFTable",
       true,
       "imageIDIndex",
       {"imageID", "date", "latitude", "longitude", "cameraMake", "cameraModel"}},
      {"albumTable",
       false,
       nullptr,
       {"albumID", "title", "description", "MPVFile", "coverImageID", "MPVFileModificationDate", "type"}},
      {"albumImagesTable", false, nullptr, {"albumID", "imageID", "albumOrder", "caption"}},
      {"originalTable", true, "imageIDIndex", {}},
      {"keywordTable", false, "keywordIDIndex", {"keywordID", "title", "description", "parentKeywordID"}},
      {"keywordImagesTable", false, nullptr, {"keywordID", "imageID"}},
  };
  return kTables;
}

}  // namespace

// Each problem is noted as a blocker and the loop goes on, so a single check lists every missing
// table, index and field. The result is false when any blocker was added here.
bool ConvertJ2CB::ProbeSourceSchema() {
  bool sound = true;
  for (const TableFields& t : SourceSchema()) {
    std::unique_ptr<source::SourceRecordset> rows;
    try {
      rows = sourceDatabase_->OpenTable(t.table);
    } catch (const source::SourceCatalogException& e) {
      if (t.optional) continue;
      report_.AddBlocker(std::string("table ") + t.table + " is missing: " + e.what());
      sound = false;
      continue;
    }
    if (t.index != nullptr) {
      try {
        rows->SetCurrentIndex(t.index);
      } catch (const source::SourceCatalogException& e) {
        report_.AddBlocker(std::string("table ") + t.table + " has no index " + t.index + ": " + e.what());
        sound = false;
      }
    }
    // A field can only be looked for on a row (the reader knows fields by the values it gives).
    rows = sourceDatabase_->OpenTable(t.table);
    // An empty table has no row to try fields on, so its fields go unchecked. Only an empty
    // administrativeInfo is a blocker, because RunPasses reads vacuumNeeded from its row.
    if (rows->IsEOF()) {
      if (std::string(t.table) == "administrativeInfo") {
        report_.AddBlocker("table administrativeInfo has no row");
        sound = false;
      }
      rows->Close();
      continue;
    }
    for (const char* field : t.fields) {
      try {
        rows->GetFieldValue(field);
      } catch (const source::SourceCatalogException& e) {
        report_.AddBlocker(std::string("table ") + t.table + " has no field " + field + ": " + e.what());
        sound = false;
      }
    }
    rows->Close();
  }
  return sound;
}

// Reset copies ConversionCodePage(), which stays 0 until ConversionNeeded has run. In that case
// the check falls back to the default ANSI code page.
ConvertJ2CB::CheckResult ConvertJ2CB::Check() {
  Reset();
  if (catalogPath_.empty() || !conversionNeeded_) {
    lastError_ = "no old catalog to check (" +
                 (catalogPath_.empty() ? std::string("no directory") : catalogPath_) + " does not exist)";
    return kCheckUnreadable;
  }
  if (codePage_ == 0) codePage_ = platform::defaultAnsiCodePage();
  checking_ = true;
  CheckResult result = kCheckClean;
  try {
    // The passes write into an in-memory catalog, so nothing reaches the directory.
    imageDatabase_ = MakeMemoryTarget();
    OpenSource();
    // The passes run only on a sound schema; otherwise they would stop at the first missing field
    // instead of listing them all.
    if (ProbeSourceSchema()) RunPasses();
    result = report_.blockers().empty() ? kCheckClean : kCheckBlocked;
  } catch (const source::SourceCatalogException& e) {
    lastError_ = std::string("old catalog: ") + e.what();
    result = kCheckUnreadable;
  } catch (const std::bad_alloc&) {
    lastError_ = "out of memory";
    result = kCheckUnreadable;
  } catch (const std::exception& e) {
    report_.AddBlocker(std::string(e.what()) + " (" + Where() + ")");
    result = kCheckBlocked;
  }
  // This cleanup follows every caught failure as well as success. The recordset pointers refer to
  // RunPasses' locals, which are gone by now.
  imageRecordset_ = nullptr;
  pathnameRecordset_ = nullptr;
  if (sourceDatabase_) sourceDatabase_->Close();
  sourceDatabase_.reset();
  imageDatabase_.reset();
  checking_ = false;
  return result;
}

// The catalog path and the conversion-needed flag are swapped in for this one file and restored
// once Check returns. The object's own directory stays as it was.
ConvertJ2CB::CheckResult ConvertJ2CB::CheckFile(const std::string& catalogFile) {
  const std::string path = catalogPath_;
  const bool needed = conversionNeeded_;
  catalogPath_ = catalogFile;
  conversionNeeded_ = platform::Env::current()->exists(catalogFile);
  const CheckResult result = Check();
  catalogPath_ = path;
  conversionNeeded_ = needed;
  return result;
}

// Check starts with Reset, which clears lastError_, so Convert's failure text is saved and put
// back. For example, blockers "a" and "b" give the heading followed by "\n  a\n  a b"-style lines,
// one "\n  " per blocker. No blockers give an empty string.
std::string ConvertJ2CB::DuplicatesFound() {
  const std::string failure = lastError_;
  Check();
  std::string list;
  for (const std::string& blocker : report_.blockers()) list += "\n  " + blocker;
  lastError_ = failure;
  return list.empty() ? std::string()
                      : "\nwhat stops the conversion of this catalog (veld-j2cb check lists it):" + list;
}

}  // namespace veld::conversion
