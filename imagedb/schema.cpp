// The field and tag lists of the twelve catalog tables. Names are given in their mixed-case forms;
// the engine's list builders store them upper-cased and cut at 10 characters.
#include "imagedb/schema.h"

namespace VELD_DB {

namespace {

// NextID looks up the counters by these names ("imageID", "pathID") and SetVacuum writes vacuum,
// so the names here must match those calls.
constexpr FieldDef kAdministrativeInfoFields[] = {
    {"version", 'B', 0, 0}, {"IDB_TS", 'C', 24, 0}, {"IM_TS", 'C', 24, 0},   {"imageID", 'I', 4, 0},
    {"pathID", 'I', 4, 0},  {"albumID", 'I', 4, 0}, {"OLN_CD_ID", 'I', 4, 0}, {"ROFID", 'I', 4, 0},
    {"keywordID", 'I', 4, 0}, {"vacuum", 'I', 4, 0},
};

// path has 520 bytes, which is 260 UTF-16 units; FindOrAddPath cuts longer directories to f4len /
// 2 units and compares them in that form.
constexpr FieldDef kPathnameFields[] = {
    {"pathID", 'I', 4, 0}, {"pathHash", 'I', 4, 0}, {"path", 'W', 520, 0}, {"d_access", 'I', 4, 0}};
// hash_IDX is not unique: several directories may share a hash, and FindOrAddPath walks every row
// of that hash comparing the path ignoring case.
constexpr TagDef kPathnameTags[] = {
    {"pn_IDX", "pathID", kNotDeleted, 20, 0, 1304},
    {"hash_IDX", "pathHash", kNotDeleted, 0, 0, 1307},
};

// fileName's 64 bytes hold the 32 units of kFileNameUnits; a 40-unit name keeps its first 32 here
// and its last 8 in the memo extName, while fnHash is the hash of all 40.
constexpr FieldDef kImageFields[] = {
    {"imageID", 'I', 4, 0},    {"fileName", 'W', 64, 0},  {"extName", 'M', 4, 0},   {"fnHash", 'I', 4, 0},
    {"pathID", 'I', 4, 0},     {"fSysMdDate", 'B', 0, 0}, {"fSysSize", 'I', 4, 0},  {"Date", 'B', 0, 0},
    {"DateSource", 'I', 4, 0}, {"width", 'I', 4, 0},      {"height", 'I', 4, 0},    {"latitude", 'I', 4, 0},
    {"longitude", 'I', 4, 0},  {"GPSSource", 'I', 4, 0},  {"geoText", 'M', 4, 0},   {"hidden", 'I', 4, 0},
    {"archived", 'I', 4, 0},   {"touched", 'B', 0, 0},    {"PhotoOrig", 'I', 4, 0}, {"iStatus", 'I', 4, 0},
};
// PID_IDX keeps its trailing comma: that is how the key is stored; it compiles as "pathID".
constexpr TagDef kImageTags[] = {
    {"IID_IDX", "imageID", kNotDeleted, 20, 0, 255},
    {"DATE_IDX", "Date", kNotDeleted, 0, 0, 255},
    {"DDATE_IDX", "Date", kNotDeleted, 0, 10, 255},
    {"PID_IDX", "pathID,", kNotDeleted, 0, 0, 258},
    {"LOC_IDX", "STR(pathID,11,0) + STR(fnHash,11,0)", kNotDeleted, 0, 0, 258},
};

constexpr FieldDef kAlbumFields[] = {
    {"albumID", 'I', 4, 0},   {"title", 'W', 520, 0},  {"titleHash", 'I', 4, 0},
    {"descript", 'W', 520, 0}, {"MPVFile", 'W', 520, 0}, {"MPV_Date", 'B', 0, 0},
    {"cover_ID", 'I', 4, 0},  {"type", 'I', 4, 0},      {"imagesPP", 'I', 4, 0},
};
// A 20 in the fourth place marks the unique tags, matching the code 20 that duplicates raise;
// hash_IDX has 0 because titles may share a hash.
constexpr TagDef kAlbumTags[] = {
    {"AID_IDX", "albumID", kNotDeleted, 20, 0, 0},
    {"hash_IDX", "titleHash", kNotDeleted, 0, 0, 0},
};

constexpr FieldDef kAlbumImagesFields[] = {
    {"albumID", 'I', 4, 0}, {"imageID", 'I', 4, 0}, {"albumOrder", 'I', 4, 0}, {"caption", 'W', 520, 0}};
// Both two-part keys are unique: one image per albumOrder within an album, and each image at most
// once per album.
constexpr TagDef kAlbumImagesTags[] = {
    {"AID_IDX", "albumID", kNotDeleted, 0, 0, 1734},
    {"IID_IDX", "imageID", kNotDeleted, 0, 0, 1734},
    {"A_O_IDX", "STR(albumID,11,0) + STR(albumOrder,11,0)", kNotDeleted, 20, 0, 1739},
    {"A_I_IDX", "STR(albumID,11,0) + STR(imageID,11,0)", kNotDeleted, 20, 0, 1742},
};

constexpr FieldDef kKeywordFields[] = {
    {"keywordID", 'I', 4, 0}, {"title", 'W', 520, 0}, {"titleHash", 'I', 4, 0},
    {"descript", 'W', 520, 0}, {"parent_KID", 'I', 4, 0},
};
constexpr TagDef kKeywordTags[] = {
    {"KID_IDX", "keywordID", kNotDeleted, 20, 0, 2241},
    {"hash_IDX", "titleHash", kNotDeleted, 0, 0, 2242},
};

constexpr FieldDef kKeywordImagesFields[] = {{"keywordID", 'I', 4, 0}, {"imageID", 'I', 4, 0}};
// K_I_IDX has no blanks around "+", unlike the other two-part keys; the key is the same 22 bytes.
constexpr TagDef kKeywordImagesTags[] = {
    {"KID_IDX", "keywordID", kNotDeleted, 0, 0, 2413},
    {"IID_IDX", "imageID", kNotDeleted, 0, 0, 2414},
    {"K_I_IDX", "STR(keywordID,11,0)+STR(imageID,11,0)", kNotDeleted, 20, 0, 2415},
};

// No tag list: the schema passes {} and CManagedFolder::CreateIndex is empty, so no tag is made
// for this table.
constexpr FieldDef kManagedFolderFields[] = {{"usage", 'I', 4, 0}, {"pathID", 'I', 4, 0}};

constexpr FieldDef kEXIFFields[] = {
    {"imageID", 'I', 4, 0},   {"date", 'B', 0, 0},     {"latitude", 'I', 4, 0},
    {"longitude", 'I', 4, 0}, {"make", 'W', 520, 0},   {"model", 'W', 520, 0},
};
// The one tag of every table indexed by image alone (the shared CreateIndex of those tables).
constexpr TagDef kImageIdTags[] = {{"IID_IDX", "imageID", kNotDeleted, 20, 0, 0}};

constexpr FieldDef kROFFields[] = {{"ROFID", 'I', 4, 0}, {"date", 'B', 0, 0}, {"descript", 'W', 520, 0}};
constexpr TagDef kROFTags[] = {{"ROF_IDX", "ROFID", kNotDeleted, 20, 0, 2764}};

constexpr FieldDef kROFImagesFields[] = {{"ROFID", 'I', 4, 0}, {"imageID", 'I', 4, 0}};
// With ROF_IDX and IID_IDX each unique, a ROFID or an imageID can be in one row only, which
// already keeps every R_I_IDX key distinct.
constexpr TagDef kROFImagesTags[] = {
    {"ROF_IDX", "ROFID", kNotDeleted, 20, 0, 2910},
    {"IID_IDX", "imageID", kNotDeleted, 20, 0, 2911},
    {"R_I_IDX", "STR(ROFID,11,0) + STR(imageID,11,0)", kNotDeleted, 20, 0, 2912},
};

constexpr FieldDef kPropertiesFields[] = {
    {"imageID", 'I', 4, 0}, {"type", 'I', 4, 0}, {"counter", 'I', 4, 0}, {"data", 'W', 520, 0}, {"next", 'I', 4, 0}};
// prop_IDX is unique on imageID, allowing one row per image.
constexpr TagDef kPropertiesTags[] = {{"prop_IDX", "imageID", kNotDeleted, 20, 0, 1219}};

}  // namespace

// Shared by CImageID_IndexedTable::CreateIndex and the EXIF schema below, so the IID_IDX built
// either way is the same.
const std::span<const TagDef> kImageIdIndexTags = kImageIdTags;

// The first value is the base name of the table's files: dir + name + ".dbf", or "t." + name for a
// temporary catalog; administrativeInfo has no tags.
const TableSchema kAdministrativeInfoSchema{"administrativeInfo", kAdministrativeInfoFields, {}, 1587, 0, false, 0};
const TableSchema kPathnameTableSchema{"pathnameTable", kPathnameFields, kPathnameTags, 1296, 1314, true, 1319};
// LOC_IDX keys are two 11-character STR values, 22 characters: pathID 7 and fnHash -5 give "
// 7         -5". The tag is not unique, since names may share a hash, so FindImage seeks the key
// and then compares the stored name.
const TableSchema kImageTableSchema{"imageTable", kImageFields, kImageTags, 239, 265, true, 0};
const TableSchema kAlbumTableSchema{"albumTable", kAlbumFields, kAlbumTags, 1676, 1693, true, 0};
const TableSchema kAlbumImagesTableSchema{"albumImagesTable", kAlbumImagesFields, kAlbumImagesTags, 1727, 1749,
                                          true, 0};
const TableSchema kKeywordTableSchema{"keywordTable", kKeywordFields, kKeywordTags, 2234, 2249, true, 0};
const TableSchema kKeywordImagesTableSchema{"keywordImagesTable", kKeywordImagesFields, kKeywordImagesTags, 2405,
                                            2422, true, 0};
const TableSchema kManagedFolderTableSchema{"managedFolderTable", kManagedFolderFields, {}, 2559, 0, true, 0};
const TableSchema kEXIFTableSchema{"EXIFTable", kEXIFFields, kImageIdTags, 2650, 205, true, 0};
const TableSchema kROFTableSchema{"ROFTable", kROFFields, kROFTags, 2755, 2771, true, 0};
const TableSchema kROFImagesTableSchema{"ROFImagesTable", kROFImagesFields, kROFImagesTags, 2902, 2919, true, 0};
const TableSchema kPropertiesTableSchema{"propertiesTable", kPropertiesFields, kPropertiesTags, 1196, 1226, true,
                                         1203};

// Twelve schemas, one more than kCatalogTableNames, since propertiesTable is included here.
std::span<const TableSchema* const> CatalogSchemas() {
  static const TableSchema* const kAll[] = {
      &kAdministrativeInfoSchema, &kPathnameTableSchema,     &kImageTableSchema,
      &kAlbumTableSchema,         &kAlbumImagesTableSchema,  &kKeywordTableSchema,
      &kKeywordImagesTableSchema, &kManagedFolderTableSchema, &kEXIFTableSchema,
      &kROFTableSchema,           &kROFImagesTableSchema,    &kPropertiesTableSchema,
  };
  // The span views a function-local static array, so it stays valid after the call returns.
  return kAll;
}

}  // namespace VELD_DB
