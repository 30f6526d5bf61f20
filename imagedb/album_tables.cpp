// Album records and the images of each album. The next album order is found from the last key of
// the album in A_O_IDX, so adding an image costs one seek whatever the size of the album.
#include "imagedb/album_tables.h"

#include "engine/engine.h"
#include "imagedb/field_io.h"
#include "imagedb/image_database.h"

namespace VELD_DB {

VELD_DB_TABLE_FROM_SCHEMA(CAlbumTable, CTableBase, kAlbumTableSchema)

void CAlbumTable::CreateIndex() { CreateIndexFromSchema(); }

void CAlbumTable::AddAlbum(VELD_IDB::AlbumRecord& record) {
  record.albumID = StartNamedAppend(record.title, Tag(kAlbHash_IDX), kLineDuplicateAlbum, "albumID", kLineAddAlbum);
  AssignWide(Field(kAlbDescript), record.descript);
  AssignWide(Field(kAlbMPVFile), record.MPVFile);
  AssignDouble(Field(kAlbMPV_Date), record.MPV_Date);
  AssignInt(Field(kAlbCover_ID), record.cover_ID);
  AssignInt(Field(kAlbType), record.type);
  AssignInt(Field(kAlbImagesPP), record.imagesPP);
  FinishAppend(kLineAddAlbum, true);
}

VELD_IDB::AlbumRecord CAlbumTable::GetAlbum(int32_t albumID) {
  BeginOperation();
  VELD_IDB::AlbumRecord record;
  if (!SeekID(Tag(kAlbAID_IDX), albumID)) return record;
  record.albumID = ReadInt(Field(kAlbAlbumID));
  record.title = ReadWide(Field(kAlbTitle));
  record.descript = ReadWide(Field(kAlbDescript));
  record.MPVFile = ReadWide(Field(kAlbMPVFile));
  record.MPV_Date = ReadDouble(Field(kAlbMPV_Date));
  record.cover_ID = ReadInt(Field(kAlbCover_ID));
  record.type = int16_t(ReadInt(Field(kAlbType)));
  record.imagesPP = ReadInt(Field(kAlbImagesPP));
  return record;
}

std::vector<int32_t> CAlbumTable::GetAlbumIDs() {
  BeginOperation();
  return IDsInOrder(Tag(kAlbAID_IDX), Field(kAlbAlbumID));
}

VELD_DB_TABLE_FROM_SCHEMA(CAlbumImagesTable, CTableBase, kAlbumImagesTableSchema)

void CAlbumImagesTable::CreateIndex() { CreateIndexFromSchema(); }

int32_t CAlbumImagesTable::NextAlbumOrder(int32_t albumID) {
  BeginOperation();
  // Every A_O_IDX key of the album starts with these 11 characters, and its remaining 11 are
  // blanks, a minus sign or digits, so a key of the prefix followed by 0xFF bytes lies after all of
  // them: the entry before it is the album's last in tag order, the one holding its highest order.
  const std::string prefix = IntKey(albumID);
  const std::string beyond = prefix + std::string(11, '\xFF');
  d4tagSelect(data_, Tag(kAimA_O_IDX));
  int rc = d4seekN(data_, beyond.data(), int(beyond.size()));
  if (rc == R4_EOF)
    rc = d4bottom(data_);
  else if (rc >= 0)
    rc = d4skip(data_, -1);
  if (rc != 0 || d4eof(data_) || IntKey(ReadInt(Field(kAimAlbumID))) != prefix) return 1;
  return ReadInt(Field(kAimAlbumOrder)) + 1;
}

void CAlbumImagesTable::AddAlbumImage(int32_t albumID, int32_t imageID) {
  BeginOperation();
  const int32_t order = NextAlbumOrder(albumID);
  StartAppend(true);
  AssignInt(Field(kAimAlbumID), albumID);
  AssignInt(Field(kAimImageID), imageID);
  AssignInt(Field(kAimAlbumOrder), order);
  FinishAppend(kLineAddAlbumImage, true);
}

void CAlbumImagesTable::SetAlbumImageCaption(int32_t albumID, int32_t imageID, std::u16string_view caption) {
  BeginOperation();
  const std::string key = PairKey(albumID, imageID);
  d4tagSelect(data_, Tag(kAimA_I_IDX));
  if (const int rc = d4seek(data_, key.c_str())) Raise(kLineAlbumImageNotFound, rc);
  // The record is written before the call returns (the unlock writes it), not when the table
  // next moves: a process ended before that would lose a caption it was told was stored.
  d4lock(data_, d4recNo(data_));
  AssignWide(Field(kAimCaption), caption);
  if (const int rc = d4unlock(data_); rc < 0) Raise(kLineAlbumImageNotFound, rc);
}

}  // namespace VELD_DB
