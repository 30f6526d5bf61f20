// The old photo catalog's tables: the fields the conversion reads plus the bookkeeping columns a
// real catalog has (album order, own identifiers), and one index per identifier that is sought.
#include "tools/veld-mkcatalog/catalog_schema.h"

#include <stdexcept>

namespace veld::mkcatalog {
namespace {

using T = ColumnType;

// Builds a user table (system flag false) from columns and a flat list of pairs, index name then
// column name, so the list must hold an even number of names. Each column name is resolved through
// ColumnIndex, which throws if the name is not a column; for example {"imageIDIndex", "imageID"}
// on imageTable yields an IndexDef named imageIDIndex on column 0.
TableSchema Table(std::string name, std::vector<ColumnDef> columns, std::vector<std::string> indexed) {
  TableSchema t{std::move(name), std::move(columns), {}, false};
  // Steps by two because each step reads indexed[i] as the index name and indexed[i + 1] as its
  // column.
  for (size_t i = 0; i < indexed.size(); i += 2)
    t.indexes.push_back({indexed[i], ColumnIndex(t, indexed[i + 1])});
  return t;
}

}  // namespace

// Returns the ten tables in a fixed order. Tables given an empty list, such as administrativeInfo
// and managedFolderTable, get no indexes. Each index name is repeated across tables, but within
// one table every index covers a different column.
std::vector<TableSchema> OldCatalogSchema() {
  // Names, paths, titles, descriptions and captions may exceed 255 characters, so they are Memo.
  return {
      Table("imageTable",
            {{"imageID", T::kLong}, {"pathnameID", T::kLong}, {"fileName", T::kMemo},
             {"fileSysModificationDate", T::kDateTime}, {"fileSysSize", T::kLong},
             {"presentationDate", T::kDateTime}, {"presentationDateSource", T::kInteger},
             {"imageWidth", T::kLong}, {"imageHeight", T::kLong}, {"longitude", T::kLong},
             {"latitude", T::kLong}, {"GPSSource", T::kInteger}, {"hidden", T::kInteger},
             {"archived", T::kInteger}, {"PhotoOriginal", T::kInteger}, {"internalStatusField", T::kInteger}},
            {"imageIDIndex", "imageID", "pathnameIDIndex", "pathnameID"}),
      Table("pathnameTable", {{"pathnameID", T::kLong}, {"pathname", T::kMemo}},
            {"pathnameIDIndex", "pathnameID"}),
      Table("administrativeInfo",
            {{"version", T::kLong}, {"vacuumNeeded", T::kYesNo}, {"lastVacuumDate", T::kDateTime}}, {}),
      Table("managedFolderTable", {{"pathNameID", T::kLong}, {"usage", T::kLong}}, {}),
      Table("EXIFTable",
            {{"imageID", T::kLong}, {"date", T::kDateTime}, {"latitude", T::kLong}, {"longitude", T::kLong},
             {"cameraMake", T::kText}, {"cameraModel", T::kText}},
            {"imageIDIndex", "imageID"}),
      Table("albumTable",
            {{"albumID", T::kLong}, {"title", T::kMemo}, {"description", T::kMemo}, {"MPVFile", T::kMemo},
             {"coverImageID", T::kLong}, {"MPVFileModificationDate", T::kDateTime}, {"type", T::kInteger}},
            {"albumIDIndex", "albumID"}),
      Table("albumImagesTable",
            {{"albumID", T::kLong}, {"imageID", T::kLong}, {"albumOrder", T::kLong}, {"caption", T::kMemo}},
            {"albumIDIndex", "albumID", "imageIDIndex", "imageID"}),
      Table("originalTable", {{"imageID", T::kLong}, {"originalPathnameID", T::kLong}, {"originalFileName", T::kMemo}},
            {"imageIDIndex", "imageID"}),
      Table("keywordTable",
            {{"keywordID", T::kLong}, {"title", T::kMemo}, {"description", T::kMemo}, {"parentKeywordID", T::kLong}},
            {"keywordIDIndex", "keywordID"}),
      Table("keywordImagesTable", {{"keywordID", T::kLong}, {"imageID", T::kLong}},
            {"keywordIDIndex", "keywordID", "imageIDIndex", "imageID"}),
  };
}

// Linear scan with exact, case-sensitive comparison, returning the first match; "pathNameID" in
// managedFolderTable would therefore not match a lookup of "pathnameID".
size_t ColumnIndex(const TableSchema& table, const std::string& column) {
  for (size_t i = 0; i < table.columns.size(); ++i)
    if (table.columns[i].name == column) return i;
  throw std::runtime_error("table " + table.name + " has no column " + column);
}

}  // namespace veld::mkcatalog
