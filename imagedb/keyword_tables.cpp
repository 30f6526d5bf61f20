// Keyword records and the images under each keyword.
#include "imagedb/keyword_tables.h"

#include "engine/engine.h"
#include "imagedb/field_io.h"
#include "imagedb/image_database.h"

namespace VELD_DB {

VELD_DB_TABLE_FROM_SCHEMA(CKeywordTable, CTableBase, kKeywordTableSchema)

void CKeywordTable::CreateIndex() { CreateIndexFromSchema(); }

// Pairs with FindName's exact comparison, so "Trip" and "trip" are not taken as duplicates of each
// other.
uint32_t CKeywordTable::HashName(std::u16string_view text) { return Hash(false, text); }

long CKeywordTable::FindName(TAG4* tag, FIELD4* nameField, std::u16string_view name) {
  return FindByName(false, tag, nameField, name);
}

// keywordID is overwritten with whatever StartNamedAppend returns, so a value set by the caller is
// not kept; the title goes in with hash_IDX for the name lookup.
void CKeywordTable::AddKeyword(VELD_IDB::KeywordRecord& record) {
  record.keywordID =
      StartNamedAppend(record.title, Tag(kKwdHash_IDX), kLineDuplicateKeyword, "keywordID", kLineAddKeyword);
  AssignWide(Field(kKwdDescript), record.descript);
  AssignInt(Field(kKwdParent_KID), record.parent_KID);
  FinishAppend(kLineAddKeyword, true);
}

// An ID not under KID_IDX gives a default record (keywordID 0, empty strings), which is how a
// caller tells a missing keyword.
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

VELD_DB_TABLE_FROM_SCHEMA(CKeywordImagesTable, CTableBase, kKeywordImagesTableSchema)

void CKeywordImagesTable::CreateIndex() { CreateIndexFromSchema(); }

// Neither ID is looked up in keywordTable or imageTable here; a repeated pair is left to K_I_IDX.
void CKeywordImagesTable::AddKeywordImage(int32_t keywordID, int32_t imageID) {
  BeginOperation();
  StartAppend(true);
  AssignInt(Field(kKimKeywordID), keywordID);
  AssignInt(Field(kKimImageID), imageID);
  FinishAppend(kLineAddKeywordImage, true);
}

}  // namespace VELD_DB
