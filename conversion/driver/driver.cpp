// The driver's state and its two operations: ConversionNeeded, and Convert with its staging,
// its failure handling (every failure a failure code, the directory left as it was) and the
// final rename of the old catalog.
#include "conversion/driver/driver.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "conversion/driver/conversion_lock.h"
#include "conversion/driver/decode_text.h"
#include "conversion/driver/imagedb_target.h"
#include "conversion/driver/staging.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/posix_path.h"

namespace veld::conversion {

namespace {

// What a failure that carries no code of its own returns: all bits set.
constexpr HRESULT kFailure = -1;

std::atomic<int32_t> conversionCodePage{0};

// The engine's error log of the staged catalog: its last lines, when it has any.
std::string EngineLogTail(const std::string& folder) {
  platform::Env* env = platform::Env::current();
  platform::OpenOptions o;
  o.access = platform::Access::read;
  std::unique_ptr<platform::File> f;
  uint64_t length = 0;
  if (env->open(folder + "CB_Server_Errors.txt", o, &f) != platform::SysError::ok ||
      f->length(&length) != platform::SysError::ok || length == 0)
    return {};
  const uint64_t keep = std::min<uint64_t>(length, 2048);
  std::string text(size_t(keep), '\0');
  size_t got = 0;
  if (f->read(length - keep, text.data(), text.size(), &got) != platform::SysError::ok) return {};
  text.resize(got);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

int32_t ConversionCodePage() { return conversionCodePage.load(std::memory_order_relaxed); }

const char* ConversionStats::PassName(int pass) {
  static const char* const kNames[kPassCount] = {"managed folders", "images",   "albums", "album images",
                                                 "keywords",        "keyword images", "commit"};
  return pass >= 0 && pass < kPassCount ? kNames[pass] : "start";
}

ConvertJ2CB::ConvertJ2CB() : targetFactory_(MakeImageDatabaseTarget), lookups_(MakeLinearTitleLookups()) {}

ConvertJ2CB::~ConvertJ2CB() = default;

HRESULT ConvertJ2CB::SetCallBack(ICallback* callback) {
  callback_ = callback;
  progress_.SetCallback(callback);
  return S_OK;
}

HRESULT ConvertJ2CB::ConversionNeeded(const char16_t* dbDir, char* needed) {
  catalogDirectory_ = dbDir != nullptr ? std::u16string(dbDir) : std::u16string();
  const int32_t codePage = platform::defaultAnsiCodePage();
  conversionCodePage.store(codePage, std::memory_order_relaxed);
  std::string path;
  platform::wideToNarrow(codePage, catalogDirectory_, &path);
  // Either separator ends a directory on this platform.
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  catalogPath_ = path + kSourceCatalogFile;
  conversionNeeded_ = platform::Env::current()->exists(catalogPath_);
  if (needed == nullptr) return E_POINTER;
  *needed = conversionNeeded_ ? 1 : 0;
  return S_OK;
}

HRESULT ConvertJ2CB::Convert() {
  if (!conversionNeeded_) return FinishInterrupted();
  Reset();
  ConversionLock lock;
  if (!lock.Take(NarrowDirectory(), &lastError_)) return kFailure;
  const auto start = std::chrono::steady_clock::now();
  Staging staging(NarrowDirectory());
  HRESULT failure = S_OK;
  try {
    if (!staging.Recover()) {
      staging.Begin();
      RunConversion();
      std::string renamed = catalogPath_;
      renamed.replace(renamed.find(".mdb"), 4, ".orig");
      TimedPass(ConversionStats::kCommit, [&] { staging.Commit(catalogPath_, renamed); });
    }
    stats_.totalSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress_.Finish();
    return S_OK;
  } catch (const TargetCatalogError& e) {
    failure = e.code();
    Fail(failure, e.what());
  } catch (const source::SourceCatalogException& e) {
    failure = E_FAIL;
    Fail(failure, std::string("old catalog: ") + e.what());
  } catch (const std::bad_alloc&) {
    failure = E_OUTOFMEMORY;
    Fail(failure, "out of memory");
  } catch (const std::exception& e) {
    failure = kFailure;
    Fail(failure, e.what());
  } catch (const std::exception* e) {
    failure = kFailure;
    Fail(failure, e->what());
    delete e;
  } catch (...) {
    failure = kFailure;
    Fail(failure, "unknown failure");
  }
  // The partly written catalog is closed and thrown away with its staging folder; the engine's
  // log of it says more about an engine failure.
  imageRecordset_ = nullptr;
  pathnameRecordset_ = nullptr;
  imageDatabase_.reset();
  if (sourceDatabase_) sourceDatabase_->Close();
  sourceDatabase_.reset();
  const std::string cause = staging.WriteFailure();
  if (!cause.empty()) lastError_ += "\nfirst failure: " + cause;
  const std::string log = EngineLogTail(staging.folder());
  if (!log.empty()) lastError_ += "\nengine log:\n" + log;
  staging.Abandon();
  // A duplicate image path or album title: the check lists every one the catalog has.
  if (failure == kUniqueRefused && (position_.pass == ConversionStats::kImages || position_.pass == ConversionStats::kAlbums)) {
    lastError_ += DuplicatesFound();
  }
  return failure;
}

void ConvertJ2CB::Reset() {
  lastError_.clear();
  stats_ = ConversionStats();
  position_ = Position();
  codePage_ = ConversionCodePage();
  report_ = ConversionReport(reportExamples_);
  exifRefused_ = 0;
}

std::string ConvertJ2CB::NarrowDirectory() const {
  return catalogPath_.substr(0, catalogPath_.size() - (sizeof kSourceCatalogFile - 1));
}

HRESULT ConvertJ2CB::FinishInterrupted() {
  // Nothing to convert, but a conversion of this directory that was killed after renaming its old
  // catalog may have left its staging folder: finish or remove it. Nothing else is touched.
  if (catalogPath_.empty()) return S_OK;
  const std::string directory = NarrowDirectory();
  // A killed conversion's lock file goes too, when no running conversion holds it.
  const bool staged = platform::Env::current()->exists(directory + Staging::kFolderName);
  if (!staged && !platform::Env::current()->exists(directory + ConversionLock::kFileName)) return S_OK;
  ConversionLock lock;
  if (!lock.Take(directory, &lastError_)) return kFailure;
  if (!staged) return S_OK;
  try {
    Staging(directory).Recover();
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return kFailure;
  }
  return S_OK;
}

void ConvertJ2CB::RunConversion() {
  std::u16string target = catalogDirectory_;
  if (target.empty() || (target.back() != u'\\' && target.back() != u'/')) target += u'\\';
  for (const char* c = Staging::kFolderName; *c != '\0'; ++c) target += char16_t(*c);
  imageDatabase_ = targetFactory_(target);
  OpenSource();
  RunPasses();
  // Closing the new catalog writes what is still buffered; the commit then checks that every
  // write of it succeeded.
  imageDatabase_.reset();
}

void ConvertJ2CB::OpenSource() {
  sourceDatabase_ = source::MakeJetDatabase();
  sourceDatabase_->Open(platform::nativePath(catalogPath_), kSourceConnect);
}

void ConvertJ2CB::RunPasses() {
  SourceTable images = OpenSourceTable(*sourceDatabase_, "imageTable");
  SourceTable paths = OpenSourceTable(*sourceDatabase_, "pathnameTable");
  imageRecordset_ = &images;
  pathnameRecordset_ = &paths;
  progress_.Start(uint32_t(images->GetRecordCount()));
  {
    SourceTable admin = OpenSourceTable(*sourceDatabase_, "administrativeInfo");
    imageDatabase_->SetVacuum(admin.Short("vacuumNeeded"));
    admin->Close();
  }
  TimedPass(ConversionStats::kManagedFolders, [&] { ConvertManagedFolders(); });
  TimedPass(ConversionStats::kImages, [&] { ConvertImages(); });
  TimedPass(ConversionStats::kAlbums, [&] { ConvertAlbums(); });
  TimedPass(ConversionStats::kAlbumImages, [&] { ConvertAlbumImages(); });
  TimedPass(ConversionStats::kKeywords, [&] { ConvertKeywords(); });
  TimedPass(ConversionStats::kKeywordImages, [&] { ConvertKeywordImages(); });

  paths->Close();
  images->Close();
  imageRecordset_ = nullptr;
  pathnameRecordset_ = nullptr;
  sourceDatabase_->Close();
  sourceDatabase_.reset();
}

template <typename Body>
void ConvertJ2CB::TimedPass(int pass, Body body) {
  position_.pass = pass;
  position_.sourceID = 0;
  position_.text.clear();
  const auto start = std::chrono::steady_clock::now();
  body();
  stats_.seconds[pass] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::u16string ConvertJ2CB::Decode(const std::string& narrow) const { return DecodeText(narrow, codePage_); }

std::u16string ConvertJ2CB::DecodeNoted(const std::string& narrow, const char* table, int32_t sourceID,
                                        const char* field, Apostrophes rule) {
  std::u16string text = DecodeText(narrow, codePage_, rule);
  if (!reporting_) return text;
  if (rule == Apostrophes::kRestore && narrow.find('>') != std::string::npos) {
    if (report_.WantsExample(ConversionReport::kApostrophe))
      report_.Add(ConversionReport::kApostrophe, table, sourceID, field, DecodeText(narrow, codePage_, Apostrophes::kKeep),
                  text);
    else
      report_.Count(ConversionReport::kApostrophe, 1);
  }
  NoteStoredForm(text, table, sourceID, field);
  return text;
}

void ConvertJ2CB::NoteStoredForm(const std::u16string& text, const char* table, int32_t sourceID, const char* field) {
  // A text field holds 260 units and ends at its first zero unit.
  if (text.size() > kTextUnits || text.find(u'\0') != std::u16string::npos)
    report_.Add(ConversionReport::kTextCut, table, sourceID, field, text,
                text.substr(0, std::min(kTextUnits, text.find(u'\0'))));
  if (text.find(u'\uFFFD') != std::u16string::npos)
    report_.Add(ConversionReport::kUnrepresentable, table, sourceID, field, text, text);
}

void ConvertJ2CB::NoteImagePath(const std::string& narrowDirectory, const std::string& narrowName,
                                const std::u16string& path, int32_t sourceID) {
  if (!reporting_) return;
  if (narrowDirectory.find('>') != std::string::npos || narrowName.find('>') != std::string::npos) {
    if (report_.WantsExample(ConversionReport::kApostrophe))
      report_.Add(ConversionReport::kApostrophe, "imageTable", sourceID, "path",
                  DecodeText(narrowDirectory + narrowName, codePage_, Apostrophes::kKeep), path);
    else
      report_.Count(ConversionReport::kApostrophe, 1);
  }
  if (path.find(u'\uFFFD') != std::u16string::npos)
    report_.Add(ConversionReport::kUnrepresentable, "imageTable", sourceID, "path", path, path);
  // The directory is stored in a text field, ending in a separator; the file name whole. A UTF-16
  // text has at most as many units as its narrow form has bytes.
  if (narrowDirectory.size() + narrowName.size() < kTextUnits) return;
  const size_t separator = path.find_last_of(u"\\/");
  std::u16string directory = separator == std::u16string::npos ? u"" : path.substr(0, separator + 1);
  if (directory.empty() || directory.back() != u'\\') directory += u'\\';
  if (directory.size() > kTextUnits)
    report_.Add(ConversionReport::kTextCut, "imageTable", sourceID, "pathname", directory,
                directory.substr(0, kTextUnits));
}

void ConvertJ2CB::NoteMissing(const char* table, int32_t sourceID, const char* field, int32_t reference) {
  if (reference == 0 || !reporting_) return;  // no reference at all
  if (report_.WantsExample(ConversionReport::kMissingReference))
    report_.Add(ConversionReport::kMissingReference, table, sourceID, field, Number(reference), u"0");
  else
    report_.Count(ConversionReport::kMissingReference, 1);
}

void ConvertJ2CB::NoteMerged(ConversionReport::Kind kind, const char* table, int32_t sourceID, const char* field,
                             const std::u16string& before, const std::u16string& after) {
  if (!reporting_) return;
  report_.Add(kind, table, sourceID, field, before, after);
}

void ConvertJ2CB::Fail(int32_t code, const std::string& what) {
  lastError_ = what + " (code " + std::to_string(code) + ", " + Where() + ")";
}

std::string ConvertJ2CB::Where() const {
  std::string where = std::string("during ") + ConversionStats::PassName(position_.pass);
  if (position_.sourceID != 0) where += ", source row ID " + std::to_string(position_.sourceID);
  if (!position_.text.empty()) where += ", \"" + Utf8(position_.text) + "\"";
  return where;
}

}  // namespace veld::conversion
