// The image database behind the TargetCatalog interface: records filled from the pass values, and
// the image database's exception pointers taken over, deleted and turned into TargetCatalogError.
#include "conversion/driver/imagedb_target.h"

#include "engine/engine.h"
#include "imagedb/exceptions.h"
#include "imagedb/field_io.h"
#include "imagedb/image_database.h"
#include "imagedb/keyword_tables.h"

namespace veld::conversion {

namespace {

using VELD_IDB::VELD_IDBException;
using VELD_IDB::VELD_ImageDataBase;

// Runs f; an exception of the image database becomes a TargetCatalogError with its code and text.
template <typename F>
auto Call(F f) -> decltype(f()) {
  // Call returns whatever `f` returns, so one wrapper serves the void operations and the getters
  // of identifiers, identifier lists and titles alike; only a thrown VELD_IDBException pointer is
  // caught, and any other exception passes through unchanged.
  try {
    return f();
  } catch (VELD_IDBException* raw) {
    // The caught pointer is owned here, so the exception object is deleted when the
    // TargetCatalogError below leaves the handler; its code and message are copied out before
    // that.
    const std::unique_ptr<VELD_IDBException> e(raw);
    throw TargetCatalogError(e->code(), e->message());
  }
}

class ImageDatabaseTarget final : public TargetCatalog {
 public:
  explicit ImageDatabaseTarget(const std::u16string& directory) {
    // Opening goes through Call too, so a catalog that cannot be opened or created reaches the
    // caller of MakeImageDatabaseTarget as a TargetCatalogError.
    Call([&] { db_ = std::make_unique<VELD_ImageDataBase>(directory, false, true); });
  }

  void SetVacuum(int16_t value) override { Call([&] { db_->SetVacuum(value); }); }

  void AddManagedFolder(int32_t usage, const std::u16string& folderPath) override {
    Call([&] { db_->AddManagedFolder(usage, folderPath); });
  }

  // Every field the image database reads is overwritten on each call, so nothing from the previous
  // image can leak into the next one through the shared record.
  int32_t AddImage(const SourceImageRow& row) override {
    // One record serves the whole pass; the source identifier is not carried over.
    image_.imageID = 0;
    image_.fSysMdDate = row.modificationDate;
    image_.path = row.fullPath;
    image_.fSysSize = row.fileSize;
    image_.Date = row.presentationDate;
    image_.DateSource = row.dateSource;
    image_.width = row.width;
    image_.height = row.height;
    image_.latitude = row.latitude;
    image_.longitude = row.longitude;
    image_.GPSSource = row.gpsSource;
    image_.hidden = row.hidden;
    image_.archived = row.archived;
    image_.PhotoOrig = row.photoOriginal;
    image_.iStatus = row.internalStatus;
    Call([&] { db_->AddImage(image_); });
    // The identifier handed back is whatever AddImage left in the record's imageID, which was
    // zeroed above.
    return image_.imageID;
  }

  int32_t FindImageID(const std::u16string& fullPath) override {
    return Call([&] { return db_->FindImageID(fullPath); });
  }

  void AddEXIF(const ExifValues& v) override {
    Call([&] { db_->AddEXIF(v.imageID, v.date, v.latitude, v.longitude, v.cameraMake, v.cameraModel); });
  }

  // Albums and keywords use a fresh record per call, so fields not set here keep the record's
  // defaults, and the identifier is read back from it after the add.
  int32_t AddAlbum(const AlbumValues& v) override {
    VELD_IDB::AlbumRecord record;
    record.title = v.title;
    record.descript = v.description;
    record.MPVFile = v.mpvFile;
    record.cover_ID = v.coverImageID;
    record.MPV_Date = v.mpvFileDate;
    record.type = v.type;
    Call([&] { db_->AddAlbum(record); });
    return record.albumID;
  }

  std::vector<int32_t> GetAlbumIDs() override {
    return Call([&] { return db_->GetAlbumIDs(); });
  }

  std::u16string GetAlbumTitle(int32_t albumID) override {
    return Call([&] { return db_->GetAlbum(albumID).title; });
  }

  void AddAlbumImage(int32_t albumID, int32_t imageID) override {
    Call([&] { db_->AddAlbumImage(albumID, imageID); });
  }

  void SetAlbumImageCaption(int32_t albumID, int32_t imageID, const std::u16string& caption) override {
    Call([&] { db_->SetAlbumImageCaption(albumID, imageID, caption); });
  }

  int32_t AddKeyword(const KeywordValues& v) override {
    VELD_IDB::KeywordRecord record;
    record.title = v.title;
    record.descript = v.description;
    record.parent_KID = v.parentID;
    Call([&] { db_->AddKeyword(record); });
    return record.keywordID;
  }

  std::vector<int32_t> GetKeywordIDs() override {
    return Call([&] { return db_->GetKeywordIDs(); });
  }

  std::u16string GetKeywordTitle(int32_t keywordID) override {
    return Call([&] { return db_->GetKeyword(keywordID).title; });
  }

  void SetKeywordParent(int32_t keywordID, int32_t parentID) override {
    // The image database has no operation for it: the keyword's record is sought through its
    // identifier tag and its parent field written in place (no tag keys that field).
    VELD_DB::CKeywordTable* table = db_->keywordTable();
    // A table or data handle that is not there fails with -1 before any engine call is made.
    DATA4* data = table != nullptr ? table->data() : nullptr;
    if (data == nullptr) throw TargetCatalogError(-1, "the keyword table is not open");
    // The engine's error code on this context is reset to 0, so the calls below start from a clear
    // state.
    error4set(table->context(), 0);
    TAG4* tag = d4tag(data, "KID_IDX");
    FIELD4* parent = d4field(data, "parent_KID");
    // From here, each step runs only while rc is 0, so the first failing step's result is the one
    // reported.
    int rc = tag != nullptr && parent != nullptr ? 0 : -1;
    if (rc == 0) {
      d4tagSelect(data, tag);
      // The identifier is passed through uint32_t to the double key of the tag; for example,
      // keyword 7 is sought as 7.0. Any nonzero result, not finding the key included, skips the
      // write.
      rc = d4seekDouble(data, double(uint32_t(keywordID)));
    }
    if (rc == 0) rc = d4lock(data, d4recNo(data));
    if (rc == 0) {
      VELD_DB::AssignInt(parent, parentID);
      rc = d4write(data, d4recNo(data));
    }
    // The unlock runs whatever happened before it, and its result counts only when every earlier
    // step succeeded.
    const int unlocked = d4unlock(data);
    if (rc == 0) rc = unlocked;
    // A positive result becomes -1, so it can never read as the code 20 that the driver treats as
    // a refused duplicate; the raw result stays in the message.
    if (rc != 0)
      throw TargetCatalogError(rc < 0 ? rc : -1, "the parent of keyword " + std::to_string(keywordID) +
                                                     " cannot be set (engine result " + std::to_string(rc) + ")");
  }

  void AddKeywordImage(int32_t keywordID, int32_t imageID) override {
    Call([&] { db_->AddKeywordImage(keywordID, imageID); });
  }

 private:
  std::unique_ptr<VELD_ImageDataBase> db_;
  // The one record reused by every AddImage call of the pass.
  VELD_IDB::ImageRecord image_;
};

}  // namespace

std::unique_ptr<TargetCatalog> MakeImageDatabaseTarget(const std::u16string& directory) {
  return std::make_unique<ImageDatabaseTarget>(directory);
}

}  // namespace veld::conversion
