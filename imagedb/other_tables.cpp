// Managed folders, and the ROF and properties tables, which are only created, opened and bound.
#include "imagedb/other_tables.h"

#include "imagedb/field_io.h"
#include "imagedb/image_database.h"
#include "imagedb/path_table.h"

namespace VELD_DB {

CManagedFolder::CManagedFolder(VELD_IDB::VELD_ImageDataBase* owner, bool restore)
    : CTableBase(owner, kManagedFolderTableSchema) {
  Open(restore);
}
CManagedFolder::~CManagedFolder() = default;
void CManagedFolder::CreateData() { CreateDataFromSchema(); }
void CManagedFolder::CreateIndex() {}
void CManagedFolder::BindFields() { BindSchemaMembers(); }

void CManagedFolder::AddManagedFolder(int32_t usage, std::u16string_view folderPath) {
  BeginOperation();
  CPathNameTable& paths = owner_->Require(owner_->pathnameTable());
  StartAppend(true);
  AssignInt(Field(kMfdUsage), int32_t(uint16_t(usage)));
  int32_t pathID = 0;
  paths.FindOrAddPath(folderPath, &pathID, nullptr);
  AssignInt(Field(kMfdPathID), pathID);
  FinishAppend(kLineAddManagedFolder, true);
}

CROFTable::CROFTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore) : CTableBase(owner, kROFTableSchema) {
  Open(restore);
}
CROFTable::~CROFTable() = default;
void CROFTable::CreateData() { CreateDataFromSchema(); }
void CROFTable::CreateIndex() { CreateIndexFromSchema(); }
void CROFTable::BindFields() { BindSchemaMembers(); }

CROFImagesTable::CROFImagesTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore)
    : CTableBase(owner, kROFImagesTableSchema) {
  Open(restore);
}
CROFImagesTable::~CROFImagesTable() = default;
void CROFImagesTable::CreateData() { CreateDataFromSchema(); }
void CROFImagesTable::CreateIndex() { CreateIndexFromSchema(); }
void CROFImagesTable::BindFields() { BindSchemaMembers(); }

CPropertiesTable::CPropertiesTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore)
    : CTableBase(owner, kPropertiesTableSchema) {
  Open(restore);
}
CPropertiesTable::~CPropertiesTable() = default;
void CPropertiesTable::CreateData() { CreateDataFromSchema(); }
void CPropertiesTable::CreateIndex() { CreateIndexFromSchema(); }
void CPropertiesTable::BindFields() { BindSchemaMembers(); }

}  // namespace VELD_DB
