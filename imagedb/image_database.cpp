// The catalog object: context settings and error log, the restore decision, the open-or-create of
// the twelve tables with the version check and the retries, destruction in order, and the record
// operations forwarded to their tables.
#include "imagedb/image_database.h"

#include "engine/engine.h"
#include "imagedb/exceptions.h"
#include "imagedb/tables.h"
#include "platform/codepage.h"
#include "platform/env.h"

namespace VELD_IDB {

using namespace VELD_DB;

// Closes every file of the context and undoes its initialisation before freeing it.
void VELD_ImageDataBase::ContextDeleter::operator()(CODE4* c4) const {
  code4closeAll(c4);
  code4initUndo(c4);
  delete c4;
}

// No open failure leaves the constructor: each one is caught, its code kept by NoteOpenFailure,
// and the exception deleted.
VELD_ImageDataBase::VELD_ImageDataBase(const std::u16string& dbDir, bool temporary, bool privateUse) {
  context_.reset(new CODE4{});
  CODE4* c4 = context_.get();
  code4init(c4);
  c4->errOff = 1;
  c4->singleOpen = 0;
  c4->errDefaultUnique = 20;
  c4->compatibility = 30;
  if (temporary) c4->createTemp = 1;
  openShareMode_ = privateUse ? OPEN4_DENY_RW : OPEN4_DENY_NONE;
  codePage_ = veld::platform::defaultAnsiCodePage();
  if (!veld::platform::wideToNarrow(codePage_, dbDir, &dir_))
    veld::platform::wideToNarrow(veld::platform::kCodePageUtf8, dbDir, &dir_);
  if (dir_.empty() || dir_.back() != '\\') dir_.push_back('\\');
  // The error log is opened before the "t." prefix is added below, so it lies in the directory
  // itself.
  error4logOpen(c4, (dir_ + kErrorLogName).c_str(), 1);

  if (temporary) {
    // Temporary tables are named "t." plus the table name, and they get a single attempt with no
    // restore.
    dir_ += "t.";
    try {
      OpenTables(false);
    } catch (VELD_IDBException* e) {
      NoteOpenFailure(*e);
      delete e;
    }
    return;
  }
  // Restores only when the data files cannot all be opened but every backup can.
  const bool restore = !TablesExist(1) && TablesExist(2);
  int code = 0;
  try {
    OpenTables(restore);
    return;
  } catch (VELD_IDBException* e) {
    NoteOpenFailure(*e);
    code = e->code();
    delete e;
  }
  try {
    // An E4_DATA failure is retried with restore on; any other failure is retried once as a plain
    // open.
    if (code == E4_DATA) {
      ReopenTables();
    } else {
      // The tables the failed attempt opened are closed before the second one.
      DestroyTables();
      OpenTables(false);
    }
  } catch (VELD_IDBException* e) {
    NoteOpenFailure(*e);
    delete e;
  }
}

// The tables are released while the context they were opened through still exists.
VELD_ImageDataBase::~VELD_ImageDataBase() {
  DestroyTables();
  context_.reset();
}

// Resetting an empty pointer does nothing, so this may be called before any open and more than
// once.
void VELD_ImageDataBase::DestroyTables() {
  imageTable_.reset();
  administrativeInfo_.reset();
  pathnameTable_.reset();
  albumTable_.reset();
  albumImagesTable_.reset();
  keywordTable_.reset();
  keywordImagesTable_.reset();
  managedFolderTable_.reset();
  EXIFTable_.reset();
  ROFTable_.reset();
  ROFImagesTable_.reset();
  propertiesTable_.reset();
}

// kind 0 checks the temporary data files, kind 1 the data files and kind 2 the .bak files. Every
// table's file must open; the first that fails gives false.
bool VELD_ImageDataBase::TablesExist(int kind) {
  veld::platform::OpenOptions options;
  options.disposition = veld::platform::Disposition::openExisting;
  options.access = veld::platform::Access::none;
  options.share = veld::platform::ShareMode::denyWrite;
  for (const char* name : kCatalogTableNames) {
    std::string path = dir_;
    if (kind == 0) path += "t.";
    path += name;
    path += kind == 2 ? ".bak" : ".dbf";
    std::unique_ptr<veld::platform::File> file;
    if (veld::platform::Env::current()->open(path, options, &file) != veld::platform::SysError::ok) return false;
  }
  return true;
}

// The administrative table opens first. When its version scales below 2000, e.g. 1.5 gives 1500,
// it is opened again with safety 0 and moved to its first record. Safety is set back to 1 once all
// twelve tables are open.
void VELD_ImageDataBase::OpenTables(bool restore) {
  DestroyTables();
  CODE4* c4 = context_.get();
  administrativeInfo_ = std::make_unique<CAdministrativeInfo>(this, restore);
  if (int(administrativeInfo_->Version() * 1000.0) < 2000) {
    administrativeInfo_.reset();
    c4->safety = 0;
    administrativeInfo_ = std::make_unique<CAdministrativeInfo>(this, restore);
    d4top(administrativeInfo_->data());
  }
  pathnameTable_ = std::make_unique<CPathNameTable>(this, restore);
  imageTable_ = std::make_unique<CImageTable>(this, restore);
  albumTable_ = std::make_unique<CAlbumTable>(this, restore);
  albumImagesTable_ = std::make_unique<CAlbumImagesTable>(this, restore);
  keywordTable_ = std::make_unique<CKeywordTable>(this, restore);
  keywordImagesTable_ = std::make_unique<CKeywordImagesTable>(this, restore);
  managedFolderTable_ = std::make_unique<CManagedFolder>(this, restore);
  EXIFTable_ = std::make_unique<CEXIF_Table>(this, restore);
  ROFTable_ = std::make_unique<CROFTable>(this, restore);
  ROFImagesTable_ = std::make_unique<CROFImagesTable>(this, restore);
  propertiesTable_ = std::make_unique<CPropertiesTable>(this, restore);
  c4->safety = 1;
}

// Passes restore as true.
void VELD_ImageDataBase::ReopenTables() {
  DestroyTables();
  OpenTables(true);
}

void VELD_ImageDataBase::SetVacuum(int16_t value) { Require(administrativeInfo()).SetVacuum(value); }

// Only the code is kept; RaiseNotOpen throws with it later.
void VELD_ImageDataBase::NoteOpenFailure(const VELD_IDBException& e) {
  openFailureCode_ = e.code();
}

void VELD_ImageDataBase::RaiseNotOpen() const {
  // E4_OPEN when no failure code was recorded, or the recorded code was 0.
  throw new CB_Exception(kTablesSource, kLineOpenData, context(), openFailureCode_ != 0 ? openFailureCode_ : E4_OPEN);
}

// Each record operation from here on goes through Require to the table that holds it.
void VELD_ImageDataBase::AddImage(ImageRecord& record) { Require(imageTable()).AddImage(record); }

int32_t VELD_ImageDataBase::FindImageID(const std::u16string& path) { return Require(imageTable()).FindImageID(path); }

void VELD_ImageDataBase::AddAlbum(AlbumRecord& record) { Require(albumTable()).AddAlbum(record); }

AlbumRecord VELD_ImageDataBase::GetAlbum(int32_t albumID) { return Require(albumTable()).GetAlbum(albumID); }

std::vector<int32_t> VELD_ImageDataBase::GetAlbumIDs() { return Require(albumTable()).GetAlbumIDs(); }

void VELD_ImageDataBase::AddAlbumImage(int32_t albumID, int32_t imageID) {
  Require(albumImagesTable()).AddAlbumImage(albumID, imageID);
}

void VELD_ImageDataBase::SetAlbumImageCaption(int32_t albumID, int32_t imageID, const std::u16string& caption) {
  Require(albumImagesTable()).SetAlbumImageCaption(albumID, imageID, caption);
}

void VELD_ImageDataBase::AddKeyword(KeywordRecord& record) { Require(keywordTable()).AddKeyword(record); }

KeywordRecord VELD_ImageDataBase::GetKeyword(int32_t keywordID) {
  return Require(keywordTable()).GetKeyword(keywordID);
}

std::vector<int32_t> VELD_ImageDataBase::GetKeywordIDs() { return Require(keywordTable()).GetKeywordIDs(); }

void VELD_ImageDataBase::AddKeywordImage(int32_t keywordID, int32_t imageID) {
  Require(keywordImagesTable()).AddKeywordImage(keywordID, imageID);
}

void VELD_ImageDataBase::AddManagedFolder(int32_t usage, const std::u16string& folderPath) {
  Require(managedFolderTable()).AddManagedFolder(usage, folderPath);
}

void VELD_ImageDataBase::AddEXIF(int32_t imageID, double date, int32_t latitude, int32_t longitude,
                                 const std::u16string& make, const std::u16string& model) {
  Require(EXIFTable()).AddEXIF(imageID, date, latitude, longitude, make, model);
}

}  // namespace VELD_IDB
