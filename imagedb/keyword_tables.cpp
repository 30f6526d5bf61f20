// Keyword records and the images under each keyword.
#include "imagedb/keyword_tables.h"

#include "imagedb/admin_table.h"
#include "imagedb/engine_calls.h"
#include "imagedb/field_io.h"
#include "imagedb/image_database.h"

namespace VELD_DB {

CKeywordTable::CKeywordTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore)
    : CTableBase(owner, kKeywordTableSchema) {
  Open(restore);
}

CKeywordTable::~CKeywordTable() = default;

void CKeywordTable::CreateData() { CreateDataFromSchema(); }

void CKeywordTable::CreateIndex() { CreateIndexFromSchema(); }

void CKeywordTable::BindFields() { BindSchemaMembers(); }

uint32_t CKeywordTable::HashName(std::u16string_view text) { return Hash(false, text); }

long CKeywordTable::FindName(TAG4* tag, FIELD4* nameField, std::u16string_view name) {
  return FindByName(false, tag, nameField, name);
}

void CKeywordTable::AddKeyword(VELD_IDB::KeywordRecord& record) {
  BeginOperation();
  CAdministrativeInfo& admin = owner_->Require(owner_->administrativeInfo());
  if (!record.title.empty() && FindName(Tag(kKwdHash_IDX), Field(kKwdTitle), record.title) != 0)
    Raise(kLineDuplicateKeyword, R4_UNIQUE);
  const int32_t id = admin.NextID("keywordID", true);
  StartAppend(true);
  AssignInt(Field(kKwdKeywordID), id);
  record.keywordID = id;
  AssignWide(Field(kKwdTitle), record.title);
  AssignInt(Field(kKwdTitleHash), int32_t(HashName(record.title)));
  AssignWide(Field(kKwdDescript), record.descript);
  AssignInt(Field(kKwdParent_KID), record.parent_KID);
  FinishAppend(kLineAddKeyword, true);
}

VELD_IDB::KeywordRecord CKeywordTable::GetKeyword(int32_t keywordID) {
  BeginOperation();
  VELD_IDB::KeywordRecord record;
  if (!SeekID(Tag(kKwdKID_IDX), keywordID)) return record;
  record.keywordID = ReadInt(Field(kKwdKeywordID));
  record.title = ReadWide(Field(kKwdTitle));
  record.descript = ReadWide(Field(kKwdDescript));
  record.parent_KID = ReadInt(Field(kKwdParent_KID));
  return record;
}

std::vector<int32_t> CKeywordTable::GetKeywordIDs() {
  BeginOperation();
  return IDsInOrder(Tag(kKwdKID_IDX), Field(kKwdKeywordID));
}

CKeywordImagesTable::CKeywordImagesTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore)
    : CTableBase(owner, kKeywordImagesTableSchema) {
  Open(restore);
}

CKeywordImagesTable::~CKeywordImagesTable() = default;

void CKeywordImagesTable::CreateData() { CreateDataFromSchema(); }

void CKeywordImagesTable::CreateIndex() { CreateIndexFromSchema(); }

void CKeywordImagesTable::BindFields() { BindSchemaMembers(); }

void CKeywordImagesTable::AddKeywordImage(int32_t keywordID, int32_t imageID) {
  BeginOperation();
  StartAppend(true);
  AssignInt(Field(kKimKeywordID), keywordID);
  AssignInt(Field(kKimImageID), imageID);
  FinishAppend(kLineAddKeywordImage, true);
}

}  // namespace VELD_DB
