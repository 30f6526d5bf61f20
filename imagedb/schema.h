// The twelve tables of the catalog as data: for each, its file stem, its fields (name, type, length,
// decimals) and the tags of its compound index (name, key, filter, unique, descending), in the order
// they are declared, with the line numbers that their creation and binding failures carry.
#pragma once

#include <span>

namespace VELD_DB {

struct FieldDef {
  const char* name;
  char type;            // 'I', 'B', 'W', 'M' or 'C'
  unsigned short len;   // bytes ('W': 2 per UTF-16 unit); 0 for 'B', which the engine sets to 8
  unsigned short dec;
};

struct TagDef {
  const char* name;
  const char* expression;
  const char* filter;
  short unique;               // 0 or 20
  unsigned short descending;  // 0 or 10
  int addLine;                // line raised when adding the definition fails (0: the index line)
};

struct TableSchema {
  const char* name;           // file stem, e.g. "imageTable"
  std::span<const FieldDef> fields;
  std::span<const TagDef> tags;  // empty: the table has no .cdx
  int dataLine;               // CreateData failure
  int indexLine;              // CreateIndex failure
  bool bindsFields;           // BindFields binds every field (all tables but administrativeInfo)
  int firstBindLine;          // nonzero: a missing field raises -1 at this line + its number
};

inline constexpr const char* kNotDeleted = ".NOT. DELETED()";

// Field numbers (0-based, declaration order) of the tables whose records this system reads or writes.
enum AdminField { kAdmVersion, kAdmIDB_TS, kAdmIM_TS, kAdmImageID, kAdmPathID, kAdmAlbumID, kAdmOLN_CD_ID,
                  kAdmROFID, kAdmKeywordID, kAdmVacuum };
enum PathField { kPthPathID, kPthPathHash, kPthPath, kPthD_access };
enum PathTag { kPthPn_IDX, kPthHash_IDX };
enum ImageField { kImgImageID, kImgFileName, kImgExtName, kImgFnHash, kImgPathID, kImgFSysMdDate, kImgFSysSize,
                  kImgDate, kImgDateSource, kImgWidth, kImgHeight, kImgLatitude, kImgLongitude, kImgGPSSource,
                  kImgGeoText, kImgHidden, kImgArchived, kImgTouched, kImgPhotoOrig, kImgIStatus };
enum ImageTag { kImgIID_IDX, kImgDATE_IDX, kImgDDATE_IDX, kImgPID_IDX, kImgLOC_IDX };
enum AlbumField { kAlbAlbumID, kAlbTitle, kAlbTitleHash, kAlbDescript, kAlbMPVFile, kAlbMPV_Date, kAlbCover_ID,
                  kAlbType, kAlbImagesPP };
enum AlbumTag { kAlbAID_IDX, kAlbHash_IDX };
enum AlbumImageField { kAimAlbumID, kAimImageID, kAimAlbumOrder, kAimCaption };
enum AlbumImageTag { kAimAID_IDX, kAimIID_IDX, kAimA_O_IDX, kAimA_I_IDX };
enum KeywordField { kKwdKeywordID, kKwdTitle, kKwdTitleHash, kKwdDescript, kKwdParent_KID };
enum KeywordTag { kKwdKID_IDX, kKwdHash_IDX };
enum KeywordImageField { kKimKeywordID, kKimImageID };
enum ManagedFolderField { kMfdUsage, kMfdPathID };
enum ExifField { kExfImageID, kExfDate, kExfLatitude, kExfLongitude, kExfMake, kExfModel };

// The one tag of every table indexed by image alone: IID_IDX, unique.
extern const std::span<const TagDef> kImageIdIndexTags;

extern const TableSchema kAdministrativeInfoSchema;
extern const TableSchema kPathnameTableSchema;
extern const TableSchema kImageTableSchema;
extern const TableSchema kAlbumTableSchema;
extern const TableSchema kAlbumImagesTableSchema;
extern const TableSchema kKeywordTableSchema;
extern const TableSchema kKeywordImagesTableSchema;
extern const TableSchema kManagedFolderTableSchema;
extern const TableSchema kEXIFTableSchema;
extern const TableSchema kROFTableSchema;
extern const TableSchema kROFImagesTableSchema;
extern const TableSchema kPropertiesTableSchema;

// All twelve, in the order in which the catalog creates them.
std::span<const TableSchema* const> CatalogSchemas();

}  // namespace VELD_DB
