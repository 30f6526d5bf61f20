// The conversion driver, the working half of the ConvertJ2CB object: answers whether a catalog
// directory still holds an old catalog, and converts it into the new catalog in the same
// directory through six passes (managed folders, images, albums, album images, keywords, keyword
// images), reporting progress to the host's callback.
//
// A conversion is all or nothing: the new catalog is written in a staging folder inside the
// catalog directory and moved into place only once it is complete (staging.h), so a failed or
// killed Convert leaves the directory as it was and a retry converts completely.
//
// Threads: one object is used by one thread at a time; Convert runs entirely on the caller's
// thread and calls the callback there.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conversion/driver/callback.h"
#include "conversion/driver/decode_text.h"
#include "conversion/driver/lookups.h"
#include "conversion/driver/progress.h"
#include "conversion/driver/report.h"
#include "conversion/driver/source_fields.h"
#include "conversion/driver/target_catalog.h"
#include "conversion/source_catalog/source_catalog.h"

namespace veld::conversion {

// The old catalog's file name, and the connect string that opens it.
inline constexpr char kSourceCatalogFile[] = "ImageCatalog.mdb";
inline constexpr char kSourceConnect[] = ";PWD=Tq4mWz8Rn";

// The code page of every narrow/wide conversion of the conversion service: the system's default
// ANSI code page, stored by each ConversionNeeded call; 0 until the first.
int32_t ConversionCodePage();

// What one Convert did: rows handed to the new catalog per pass, and time per pass.
struct ConversionStats {
  enum Pass { kManagedFolders, kImages, kAlbums, kAlbumImages, kKeywords, kKeywordImages, kCommit, kPassCount };
  static const char* PassName(int pass);

  uint64_t rows[kPassCount] = {};
  // Rows the new catalog refused as already present, skipped: keywords whose title it holds, and
  // album images and keyword images it holds (a source that lists a pair twice, or two images of
  // one album that both no longer exist).
  uint64_t duplicatesSkipped[kPassCount] = {};
  uint64_t exifRows = 0;
  double seconds[kPassCount] = {};
  double totalSeconds = 0.0;
};

class ConvertJ2CB {
 public:
  ConvertJ2CB();
  ~ConvertJ2CB();
  ConvertJ2CB(const ConvertJ2CB&) = delete;
  ConvertJ2CB& operator=(const ConvertJ2CB&) = delete;

  // Stores the directory and writes 1 to *needed when it holds "ImageCatalog.mdb", else 0.
  // Touches no file. S_OK (E_POINTER for a null `needed`).
  HRESULT ConversionNeeded(const char16_t* dbDir, char* needed);
  // Converts the catalog found by the last ConversionNeeded; S_OK when done or when nothing was to
  // be done. Otherwise the directory is as it was before and LastError says what and where; the
  // result is the image database's code (an engine result; 20 for a duplicate image or album
  // title), E_FAIL for a failure of the old catalog, E_OUTOFMEMORY, or -1 for anything else.
  HRESULT Convert();
  // No reference is taken; null stops the reports.
  HRESULT SetCallBack(ICallback* callback);

  // Reads the catalog found by the last ConversionNeeded without writing anything: runs the passes
  // against an in-memory stand-in of the new catalog and collects in Report() every alteration the
  // conversion would make and every blocker it would stop at (all of them), instead of stopping.
  // With duplicates merged (SetMergeDuplicates), the merges are alterations rather than blockers.
  // kCheckClean or kCheckBlocked; kCheckUnreadable when the catalog cannot be read at all (not a
  // catalog, a wrong password, a damaged file), with the cause in LastError().
  enum CheckResult { kCheckClean = 0, kCheckBlocked = 1, kCheckUnreadable = 2 };
  CheckResult Check();
  // Check of an old catalog file of any name (a renamed one, say); the object stays aimed at the
  // directory of the last ConversionNeeded.
  CheckResult CheckFile(const std::string& catalogFile);

  // Off (the default, and always through COM): a second image of the same full path, or an album
  // whose title another album has without regard to case, ends the conversion. On: the images
  // become one (the first in stored order) with the references of all of them, and the album title
  // gets " (2)", " (3)"...; each merge and rename is in the report.
  void SetMergeDuplicates(bool on) { mergeDuplicates_ = on; }

  // What the last failed Convert met and where; empty after a success.
  const std::string& LastError() const { return lastError_; }
  const ConversionStats& Stats() const { return stats_; }
  // The alterations of the last Convert or Check (and the blockers of the last Check).
  const ConversionReport& Report() const { return report_; }
  // Examples kept per kind of alteration (20 unless set; verify wants them all).
  void SetReportExamples(size_t perKind) { reportExamples_ = perKind; }
  // Off: no report is collected (for measuring what collecting it costs); on by default.
  void SetReporting(bool on) { reporting_ = on; }

  // Seams for tests and benchmarks: where the new catalog is written (by default the image
  // database, opened or created in the directory it is given), the tick source of the progress
  // throttle, and identity by title: with look-ups set, albums and keywords are found by their
  // titles as the passes were first written (the reference of the differential tests), instead of
  // by the source identifier of the row they were made from.
  using TargetFactory = std::function<std::unique_ptr<TargetCatalog>(const std::u16string& directory)>;
  void SetTargetFactory(TargetFactory factory) { targetFactory_ = std::move(factory); }
  void SetTickSource(Progress::TickSource ticks) { progress_.SetTickSource(std::move(ticks)); }
  void SetTitleLookups(std::unique_ptr<TitleLookups> lookups) {
    lookups_ = std::move(lookups);
    byTitle_ = true;
  }
  // On: every source image is mapped by looking its path up in the new catalog, as the passes
  // after the images pass were first written; off (the default): from what that pass remembered.
  void SetImageLookupBySearch(bool on) { searchImages_ = on; }

 private:
  // Where the conversion stands, for the failure message.
  struct Position {
    int pass = -1;
    int32_t sourceID = 0;
    std::u16string text;  // the image path or title being written, when known
  };

  // Opens the new catalog in the staging folder and the old one, runs the six passes, closes both.
  void RunConversion();
  // Clears what the last Convert or Check left (error, statistics, report).
  void Reset();
  void OpenSource();
  // Runs the six passes from the open old catalog into imageDatabase_, then closes the old catalog.
  void RunPasses();
  // Check: every table and field the passes read, each missing one a blocker. False when any is.
  bool ProbeSourceSchema();
  // After a duplicate ended a conversion: the check's list of every duplicate, for the message.
  std::string DuplicatesFound();
  // Convert when no conversion is needed: finishes what a killed conversion left, if anything.
  HRESULT FinishInterrupted();
  // The catalog directory in narrow text, ending in a separator.
  std::string NarrowDirectory() const;
  void Fail(int32_t code, const std::string& what);
  std::string Where() const;

  // Pass 1 and 2 (pass_images.cpp).
  void ConvertManagedFolders();
  void ConvertImages();
  void ReadSourceImage(SourceImageRow& row);
  void ConvertExif(const SourceTable& exif, int32_t sourceID, int32_t targetID);
  std::u16string ComposeImagePath(const SourceTable& imageRow);
  // ComposeImagePath for the images pass, noting alterations of the path (and, in a check, a
  // missing pathname row as a blocker, with an empty path).
  std::u16string ComposeNotedImagePath(const SourceTable& imageRow, int32_t sourceID);
  // A second image of a path already added: the target image of the first (or a blocker in a check).
  int32_t MergeImage(const SourceImageRow& row);
  int32_t MapImageID(int32_t sourceImageID);
  int32_t SearchImageID(int32_t sourceImageID);
  void RememberImages();
  // Pass 3 and 4 (pass_albums.cpp).
  void ConvertAlbums();
  void ConvertAlbumImages();
  // Pass 5 and 6 (pass_keywords.cpp).
  void ConvertKeywords();
  void ConvertKeywordImages();
  int32_t MapKeywordID(const SourceTable& keywordLookup, int32_t sourceKeywordID);
  void ResolveParents();
  void ReportLeftOutRows(const SourceTable& originals);
  void ReportStrayExif(const SourceTable& exif);
  int32_t AddAlbumNumbered(AlbumValues& album, int32_t sourceAlbum);

  std::u16string Decode(const std::string& narrow) const;
  // Decode, noting in the report a ">" restored, a text longer than the field's `width` units (or
  // holding a zero unit, where the stored text ends) and characters the code page cannot hold.
  std::u16string DecodeNoted(const std::string& narrow, const char* table, int32_t sourceID, const char* field,
                             Apostrophes rule = Apostrophes::kRestore);
  void NoteStoredForm(const std::u16string& text, const char* table, int32_t sourceID, const char* field);
  void NoteImagePath(const std::string& narrowDirectory, const std::string& narrowName, const std::u16string& path,
                     int32_t sourceID);
  void NoteMissing(const char* table, int32_t sourceID, const char* field, int32_t reference);
  void NoteMerged(ConversionReport::Kind kind, const char* table, int32_t sourceID, const char* field,
                  const std::u16string& before, const std::u16string& after = {});
  // Runs `add`, which appends one row: true when the new catalog refused it as already present
  // (code 20); every other failure goes on.
  template <typename Add>
  static bool Refused(Add add) {
    try {
      add();
    } catch (const TargetCatalogError& e) {
      if (e.code() != kUniqueRefused) throw;
      return true;
    }
    return false;
  }
  // Refused, counted per pass: a refused row is already there and is skipped. True when added.
  template <typename Add>
  bool AddOnce(Add add, int pass) {
    if (Refused(add)) {
      ++stats_.duplicatesSkipped[pass];
      return false;
    }
    ++stats_.rows[pass];
    return true;
  }
  static constexpr int32_t kUniqueRefused = 20;
  static constexpr size_t kTextUnits = 260;  // the width of the new catalog's text fields
  template <typename Body>
  void TimedPass(int pass, Body body);

  // State of one object (all zero, empty or null when created).
  ICallback* callback_ = nullptr;
  std::u16string catalogDirectory_;
  std::string catalogPath_;
  bool conversionNeeded_ = false;
  Progress progress_;
  std::unique_ptr<source::SourceDatabase> sourceDatabase_;
  std::unique_ptr<TargetCatalog> imageDatabase_;
  SourceTable* imageRecordset_ = nullptr;
  SourceTable* pathnameRecordset_ = nullptr;

  int32_t codePage_ = 0;  // ConversionCodePage() when Convert started
  Position position_;
  std::string lastError_;
  ConversionStats stats_;
  TargetFactory targetFactory_;
  std::unique_ptr<TitleLookups> lookups_;
  bool byTitle_ = false;
  bool mergeDuplicates_ = false;
  bool checking_ = false;  // Check is running: blockers are noted, not thrown
  uint64_t exifRefused_ = 0;  // EXIF rows of merged images, refused as their image has one
  ConversionReport report_;
  size_t reportExamples_ = 20;
  bool reporting_ = true;
  // Identity by source identifier: the target album and keyword made from (or, for a keyword
  // refused as a repeated title, found for) each source row, by source identifier, first row wins.
  std::unordered_map<int32_t, int32_t> albumBySource_;
  std::unordered_map<int32_t, int32_t> keywordBySource_;
  // Keywords whose parent was not written yet when they were: (target keyword, source parent).
  struct PendingParent {
    int32_t keyword, sourceKeyword, sourceParent;
  };
  std::vector<PendingParent> pendingParents_;
  // The images pass adds every source image or fails, and the new catalog refuses a second image
  // of the same path: so the image found by a source image's path is the one added for that row.
  // Pairs (source ID, target ID) of the pass, sorted by source ID; a source ID met on more than
  // one row is marked kSearchImage and searched for.
  std::vector<std::pair<int32_t, int32_t>> addedImages_;
  // When the source IDs are dense (an autonumber, mostly), the same as a table indexed by source
  // ID - firstImageID_ (0: no row), which answers with one memory access; addedImages_ is then empty.
  std::vector<int32_t> imageBySourceID_;
  int64_t firstImageID_ = 0;
  static constexpr int32_t kSearchImage = -1;
  bool searchImages_ = false;
};

}  // namespace veld::conversion
