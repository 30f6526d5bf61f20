// Image records: the lookup by directory and file name through LOC_IDX, the append of an image with
// its counters and memo, the image table's memo backup, and the EXIF values.
#include "imagedb/image_tables.h"

#include "imagedb/admin_table.h"
#include "engine/engine.h"
#include "imagedb/exceptions.h"
#include "imagedb/field_io.h"
#include "imagedb/hash.h"
#include "imagedb/image_database.h"
#include "imagedb/path_table.h"
#include "platform/env.h"

namespace VELD_DB {

void CImageID_IndexedTable::CreateIndex() { CreateIndexFrom(kImageIdIndexTags, kLineImageIdIndex); }

VELD_DB_TABLE_FROM_SCHEMA(CImageTable, CImageID_IndexedTable, kImageTableSchema)

void CImageTable::CreateIndex() { CreateIndexFromSchema(); }

void CImageTable::CopyBackup(bool restore) {
  CTableBase::CopyBackup(restore);
  CopyFilePair(".fpt", ".fpk", restore);
}

int32_t CImageTable::FindImageID(std::u16string_view path) {
  BeginOperation();
  int32_t pathID = 0;
  std::u16string fileName;
  return FindImage(path, &pathID, &fileName);
}

int32_t CImageTable::FindImage(std::u16string_view path, int32_t* pathID, std::u16string* fileName) {
  owner_->Require(owner_->pathnameTable()).FindOrAddPath(path, pathID, fileName);
  const std::string key = PairKey(*pathID, int32_t(HashName(*fileName)));
  d4tagSelect(data_, Tag(kImgLOC_IDX));
  for (int rc = d4seek(data_, key.c_str()); rc == 0; rc = d4seekNext(data_, key.c_str())) {
    if (d4deleted(data_)) continue;
    const std::u16string stored = ReadWide(Field(kImgFileName)) + ReadMemo(Field(kImgExtName));
    if (EqualIgnoringCase(stored, *fileName)) return ReadInt(Field(kImgImageID));
  }
  return 0;
}

void CImageTable::AddImage(VELD_IDB::ImageRecord& record) {
  BeginOperation();
  CAdministrativeInfo& admin = owner_->Require(owner_->administrativeInfo());
  // The lookup gives the directory's pathID and the file name too: the directory is stored by
  // then, so looking it up a second time would find the same row.
  int32_t pathID = 0;
  std::u16string fileName;
  // Every added image advances the counter by one; an image without an ID takes the value before
  // the advance. The advance comes before the append: should it fail, no stored image holds an ID
  // that the counter would hand out again.
  const int32_t next = UnderAppendLock([&] {
    if (FindImage(record.path, &pathID, &fileName) != 0)
      throw new VELD_IDB::CB_Exception(kDuplicateImageText, context(), R4_UNIQUE);
    return admin.NextID("imageID", true, kLineAddImage);
  });
  StartAppend(true);
  if (record.imageID == 0) record.imageID = next;
  AssignInt(Field(kImgImageID), record.imageID);
  const std::u16string_view name = fileName;
  if (name.size() > kFileNameUnits) AssignMemo(Field(kImgExtName), name.substr(kFileNameUnits));
  AssignWide(Field(kImgFileName), name.substr(0, kFileNameUnits));
  AssignInt(Field(kImgFnHash), int32_t(HashName(fileName)));
  AssignInt(Field(kImgPathID), pathID);
  AssignDouble(Field(kImgFSysMdDate), record.fSysMdDate);
  AssignInt(Field(kImgFSysSize), record.fSysSize);
  AssignDouble(Field(kImgDate), record.Date);
  AssignInt(Field(kImgDateSource), record.DateSource);
  AssignInt(Field(kImgWidth), record.width);
  AssignInt(Field(kImgHeight), record.height);
  AssignInt(Field(kImgLatitude), record.latitude);
  AssignInt(Field(kImgLongitude), record.longitude);
  AssignInt(Field(kImgGPSSource), record.GPSSource);
  if (!record.geoText.empty()) AssignMemo(Field(kImgGeoText), record.geoText);
  AssignInt(Field(kImgHidden), record.hidden);
  AssignInt(Field(kImgArchived), 0);
  AssignDouble(Field(kImgTouched), veld::platform::Env::current()->oleNow());
  record.touched = ReadDouble(Field(kImgTouched));
  AssignInt(Field(kImgPhotoOrig), record.PhotoOrig);
  AssignInt(Field(kImgIStatus), record.iStatus);
  FinishAppend(kLineAddImage, true);
}

VELD_DB_TABLE_FROM_SCHEMA(CEXIF_Table, CImageID_IndexedTable, kEXIFTableSchema)

void CEXIF_Table::AddEXIF(int32_t imageID, double date, int32_t latitude, int32_t longitude,
                          std::u16string_view make, std::u16string_view model) {
  BeginOperation();
  StartAppend(true);
  AssignInt(Field(kExfImageID), imageID);
  AssignDouble(Field(kExfDate), date);
  AssignInt(Field(kExfLatitude), latitude);
  AssignInt(Field(kExfLongitude), longitude);
  AssignWide(Field(kExfMake), make);
  AssignWide(Field(kExfModel), model);
  FinishAppend(kLineAddEXIF, true);
}

}  // namespace VELD_DB
