// VELD_IDB::VELD_ImageDataBase: the new catalog in one directory as one object. Owns the engine
// context (settings, error log "CB_Server_Errors.txt") and the twelve tables; decides at
// construction whether to restore from backups or re-create an old catalog; forwards the record
// operations to the tables. One thread per object; failures reach callers as VELD_IDBException*.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagedb/records.h"

struct CODE4;

namespace VELD_DB {
class CTableBase;
class CImageTable;
class CAdministrativeInfo;
class CPathNameTable;
class CAlbumTable;
class CAlbumImagesTable;
class CKeywordTable;
class CKeywordImagesTable;
class CManagedFolder;
class CEXIF_Table;
class CROFTable;
class CROFImagesTable;
class CPropertiesTable;
}  // namespace VELD_DB

namespace VELD_IDB {

class VELD_IDBException;

// The catalog list of TablesExist: eleven tables (propertiesTable is not among them).
inline constexpr const char* kCatalogTableNames[11] = {
    "administrativeInfo", "albumImagesTable", "albumTable",     "EXIFTable", "keywordImagesTable", "keywordTable",
    "managedFolderTable", "pathnameTable",    "ROFImagesTable", "ROFTable",  "imageTable"};

inline constexpr const char* kErrorLogName = "CB_Server_Errors.txt";

class VELD_ImageDataBase {
 public:
  // dbDir: the catalog directory, with or without a trailing backslash. A temporary catalog's files
  // are the engine's temporary files, named "t." + table name, and disappear when closed. A private
  // catalog is one nobody else opens while this object lives (a conversion's staging folder): its
  // files are opened exclusively, so that writes stay in memory until a flush or the close.
  VELD_ImageDataBase(const std::u16string& dbDir, bool temporary, bool privateUse = false);
  VELD_ImageDataBase(const VELD_ImageDataBase&) = delete;
  VELD_ImageDataBase& operator=(const VELD_ImageDataBase&) = delete;
  virtual ~VELD_ImageDataBase();

  // kind 0: dir + "t." + name + ".dbf"; 1: dir + name + ".dbf"; 2: dir + name + ".bak"; true when
  // every table of the catalog list has that file.
  bool TablesExist(int kind);
  void OpenTables(bool restore);
  void ReopenTables();
  // Stores value in the vacuum field of the administrative record.
  void SetVacuum(int16_t value);

  // Record operations, forwarded to the tables. A table that could not be opened makes the
  // operations that need it raise (a CB_Exception carrying the code of the failed open).
  void AddImage(ImageRecord& record);
  int32_t FindImageID(const std::u16string& path);
  void AddAlbum(AlbumRecord& record);
  AlbumRecord GetAlbum(int32_t albumID);
  std::vector<int32_t> GetAlbumIDs();
  void AddAlbumImage(int32_t albumID, int32_t imageID);
  void SetAlbumImageCaption(int32_t albumID, int32_t imageID, const std::u16string& caption);
  void AddKeyword(KeywordRecord& record);
  KeywordRecord GetKeyword(int32_t keywordID);
  std::vector<int32_t> GetKeywordIDs();
  void AddKeywordImage(int32_t keywordID, int32_t imageID);
  void AddManagedFolder(int32_t usage, const std::u16string& folderPath);
  // The EXIF values of one image, kept so that no data of an old catalog is lost.
  void AddEXIF(int32_t imageID, double date, int32_t latitude, int32_t longitude, const std::u16string& make,
               const std::u16string& model);

  // What the tables take from their owner.
  CODE4* context() const { return context_.get(); }
  unsigned char openShareMode() const { return openShareMode_; }
  const std::string& dir() const { return dir_; }
  int codePage() const { return codePage_; }

  // The tables (null when they could not be opened), and the same raising when null.
  VELD_DB::CImageTable* imageTable() const { return imageTable_.get(); }
  VELD_DB::CAdministrativeInfo* administrativeInfo() const { return administrativeInfo_.get(); }
  VELD_DB::CPathNameTable* pathnameTable() const { return pathnameTable_.get(); }
  VELD_DB::CAlbumTable* albumTable() const { return albumTable_.get(); }
  VELD_DB::CAlbumImagesTable* albumImagesTable() const { return albumImagesTable_.get(); }
  VELD_DB::CKeywordTable* keywordTable() const { return keywordTable_.get(); }
  VELD_DB::CKeywordImagesTable* keywordImagesTable() const { return keywordImagesTable_.get(); }
  VELD_DB::CManagedFolder* managedFolderTable() const { return managedFolderTable_.get(); }
  VELD_DB::CEXIF_Table* EXIFTable() const { return EXIFTable_.get(); }
  VELD_DB::CROFTable* ROFTable() const { return ROFTable_.get(); }
  VELD_DB::CROFImagesTable* ROFImagesTable() const { return ROFImagesTable_.get(); }
  VELD_DB::CPropertiesTable* propertiesTable() const { return propertiesTable_.get(); }
  template <class Table>
  Table& Require(Table* table) const {
    if (table == nullptr) RaiseNotOpen();
    return *table;
  }

 private:
  struct ContextDeleter {
    void operator()(CODE4* c4) const;
  };
  void DestroyTables();
  // Records the failure that left a table unopened; RaiseNotOpen reports it to later operations.
  void NoteOpenFailure(const VELD_IDBException& e);
  [[noreturn]] void RaiseNotOpen() const;

  std::unique_ptr<CODE4, ContextDeleter> context_;
  unsigned char openShareMode_ = 0;
  std::string dir_;
  int codePage_ = 0;
  std::unique_ptr<VELD_DB::CImageTable> imageTable_;
  std::unique_ptr<VELD_DB::CAdministrativeInfo> administrativeInfo_;
  std::unique_ptr<VELD_DB::CPathNameTable> pathnameTable_;
  std::unique_ptr<VELD_DB::CAlbumTable> albumTable_;
  std::unique_ptr<VELD_DB::CAlbumImagesTable> albumImagesTable_;
  std::unique_ptr<VELD_DB::CKeywordTable> keywordTable_;
  std::unique_ptr<VELD_DB::CKeywordImagesTable> keywordImagesTable_;
  std::unique_ptr<VELD_DB::CManagedFolder> managedFolderTable_;
  std::unique_ptr<VELD_DB::CEXIF_Table> EXIFTable_;
  std::unique_ptr<VELD_DB::CROFTable> ROFTable_;
  std::unique_ptr<VELD_DB::CROFImagesTable> ROFImagesTable_;
  std::unique_ptr<VELD_DB::CPropertiesTable> propertiesTable_;
  int openFailureCode_ = 0;   // code of the last failed open (0: none recorded)
};

}  // namespace VELD_IDB
