// Managed folders, and the ROF and properties tables, which are only created, opened and bound.
#include "imagedb/other_tables.h"

#include "imagedb/field_io.h"
#include "imagedb/image_database.h"
#include "imagedb/path_table.h"

namespace VELD_DB {

VELD_DB_TABLE_FROM_SCHEMA(CManagedFolder, CTableBase, kManagedFolderTableSchema)
void CManagedFolder::CreateIndex() {}

// pathnameTable is required before StartAppend, so a missing table raises before any row is begun.
void CManagedFolder::AddManagedFolder(int32_t usage, std::u16string_view folderPath) {
  BeginOperation();
  CPathNameTable& paths = owner_->Require(owner_->pathnameTable());
  StartAppend(true);
  // Only the low 16 bits are kept, read as unsigned: -1 is stored as 65535, 70000 as 4464.
  AssignInt(Field(kMfdUsage), int32_t(uint16_t(usage)));
  int32_t pathID = 0;
  // With no fileName, FindOrAddPath takes the whole folderPath as the directory and appends a
  // backslash when there is none, so "C:\Pics" and "C:\Pics\" get one pathID.
  paths.FindOrAddPath(folderPath, &pathID, nullptr);
  AssignInt(Field(kMfdPathID), pathID);
  FinishAppend(kLineAddManagedFolder, true);
}

VELD_DB_TABLE_FROM_SCHEMA(CROFTable, CTableBase, kROFTableSchema)
void CROFTable::CreateIndex() { CreateIndexFromSchema(); }

VELD_DB_TABLE_FROM_SCHEMA(CROFImagesTable, CTableBase, kROFImagesTableSchema)
void CROFImagesTable::CreateIndex() { CreateIndexFromSchema(); }

VELD_DB_TABLE_FROM_SCHEMA(CPropertiesTable, CTableBase, kPropertiesTableSchema)
void CPropertiesTable::CreateIndex() { CreateIndexFromSchema(); }

}  // namespace VELD_DB
