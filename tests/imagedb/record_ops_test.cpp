// Record operations on a fresh catalog: images with their paths, counters, duplicates and long
// names; albums with order, captions and title rules; keywords; managed folders; EXIF values.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "engine/engine.h"
#include "imagedb/field_io.h"
#include "imagedb/hash.h"
#include "imagedb/tables.h"

namespace veld::imagedb_test {
namespace {

using VELD_IDB::AlbumRecord;
using VELD_IDB::ImageRecord;
using VELD_IDB::KeywordRecord;

// Each test gets a freshly opened catalog. TearDown releases db_ before CatalogDir::TearDown runs,
// so the catalog's tables are closed first.
class RecordOps : public CatalogDir {
 protected:
  void SetUp() override {
    CatalogDir::SetUp();
    db_ = OpenCatalog();
    ASSERT_NE(db_->imageTable(), nullptr);
  }
  void TearDown() override {
    db_.reset();
    CatalogDir::TearDown();
  }
  // Reads the next value of a named counter from the administrative info. The tests compare it
  // with one past the last ID handed out, e.g. 2 after the first image.
  int32_t Counter(const char* name) { return db_->administrativeInfo()->NextID(name, false); }
  // With id 0 the catalog picks the ID. A given ID is stored as is (100 stays 100). The result is
  // the imageID that AddImage writes back into the record.
  int32_t AddImage(const std::string& path, int32_t id = 0) {
    ImageRecord r;
    r.imageID = id;
    r.path = W(path);
    db_->AddImage(r);
    return r.imageID;
  }
  // Field of the current record of a table, by name.
  static FIELD4* F(VELD_DB::CTableBase* t, const char* name) { return d4field(t->data(), name); }

  // Tests reset and reopen this handle to check what reached the files.
  std::unique_ptr<VELD_IDB::VELD_ImageDataBase> db_;
};

TEST_F(RecordOps, FirstImageStoresItsPathAndAdvancesBothCounters) {
  ImageRecord r;
  r.path = u"C:\\Photos\\a.jpg";
  r.fSysMdDate = 38000.5;
  r.fSysSize = 1234;
  r.Date = 38001.25;
  r.DateSource = -2;
  r.width = 640;
  r.height = 480;
  r.latitude = -17;
  r.longitude = 42;
  r.GPSSource = 3;
  r.hidden = 1;
  r.archived = 1;
  r.PhotoOrig = 1;
  r.iStatus = 9;
  // AddImage fills r.imageID and r.touched in place. touched is only checked to be above 40000, a
  // bound above the 38000-range dates stored here.
  db_->AddImage(r);
  EXPECT_EQ(r.imageID, 1);
  EXPECT_GT(r.touched, 40000.0);
  EXPECT_EQ(Counter("imageID"), 2);
  EXPECT_EQ(Counter("pathID"), 2);

  // The path is split in two: the directory with its trailing backslash becomes pathname row 1,
  // hashed with the case-insensitive NameHash, and the image row refers to it by pathID.
  VELD_DB::CTableBase* paths = db_->pathnameTable();
  ASSERT_EQ(d4recCount(paths->data()), 1);
  d4go(paths->data(), 1);
  EXPECT_EQ(f4long(F(paths, "pathID")), 1);
  EXPECT_EQ(VELD_DB::ReadWide(F(paths, "path")), u"C:\\Photos\\");
  // The hash sits in a signed long field, so it is cast to uint32_t before comparing with
  // NameHash.
  EXPECT_EQ(uint32_t(f4long(F(paths, "pathHash"))), VELD_DB::NameHash(true, u"C:\\Photos\\"));

  VELD_DB::CTableBase* images = db_->imageTable();
  ASSERT_EQ(d4recCount(images->data()), 1);
  d4go(images->data(), 1);
  EXPECT_EQ(f4long(F(images, "imageID")), 1);
  EXPECT_EQ(VELD_DB::ReadWide(F(images, "fileName")), u"a.jpg");
  // A name this short leaves the extName memo empty, and an unset geoText stays an empty memo.
  EXPECT_EQ(f4memoLen(F(images, "extName")), 0u);
  EXPECT_EQ(f4memoLen(F(images, "geoText")), 0u);
  EXPECT_EQ(uint32_t(f4long(F(images, "fnHash"))), VELD_DB::NameHash(true, u"a.jpg"));
  EXPECT_EQ(f4long(F(images, "pathID")), 1);
  EXPECT_EQ(f4double(F(images, "fSysMdDate")), 38000.5);
  EXPECT_EQ(f4long(F(images, "fSysSize")), 1234);
  EXPECT_EQ(f4double(F(images, "Date")), 38001.25);
  EXPECT_EQ(f4long(F(images, "DateSource")), -2);  // sign-extended short
  EXPECT_EQ(f4long(F(images, "width")), 640);
  EXPECT_EQ(f4long(F(images, "height")), 480);
  EXPECT_EQ(f4long(F(images, "latitude")), -17);
  EXPECT_EQ(f4long(F(images, "longitude")), 42);
  EXPECT_EQ(f4long(F(images, "GPSSource")), 3);
  EXPECT_EQ(f4long(F(images, "hidden")), 1);
  // r.archived was 1, yet the stored field reads 0: AddImage does not carry that member into the
  // row.
  EXPECT_EQ(f4long(F(images, "archived")), 0);
  EXPECT_EQ(f4double(F(images, "touched")), r.touched);
  EXPECT_EQ(f4long(F(images, "PhotoOrig")), 1);
  EXPECT_EQ(f4long(F(images, "iStatus")), 9);
}

TEST_F(RecordOps, SamePathInOtherCaseIsADuplicate) {
  ASSERT_EQ(AddImage("C:\\Photos\\a.jpg"), 1);
  // Catch runs the lambda and returns the code and message it raised. The second path differs from
  // the first only in ASCII case, so it counts as the same image.
  const Raised r = Catch([&] { AddImage("c:\\photos\\A.JPG"); });
  EXPECT_EQ(r.code, 20);
  EXPECT_EQ(r.message, "Duplicate image name20");
  // The refused add leaves both tables and the image counter where they were: still one row each
  // and next ID 2.
  EXPECT_EQ(d4recCount(db_->imageTable()->data()), 1);
  EXPECT_EQ(d4recCount(db_->pathnameTable()->data()), 1);
  EXPECT_EQ(Counter("imageID"), 2);
  // Lookups fold ASCII case in the directory and in the name.
  EXPECT_EQ(db_->FindImageID(u"c:\\photos\\A.JPG"), 1);
  EXPECT_EQ(db_->FindImageID(u"C:\\Photos\\b.jpg"), 0);
  EXPECT_EQ(db_->FindImageID(u"C:\\Other\\a.jpg"), 0);
  // A lookup adds the directory it did not know.
  EXPECT_EQ(d4recCount(db_->pathnameTable()->data()), 2);
}

// The name hash keeps about the last eight characters of a name: names ending alike in one
// directory share a LOC_IDX key, and the lookup tells them apart by the stored name.
TEST_F(RecordOps, NamesWithTheSameHashAreToldApart) {
  const char* const names[] = {"alpha-0001.JPG", "beta-0001.JPG", "a-much-longer-name-than-thirty-two-units-0001.JPG",
                               "GAMMA-0001.JPG"};
  // Precondition: all four names must share one hash. Otherwise the test would not exercise a
  // shared key at all.
  for (const char* n : names) ASSERT_EQ(VELD_DB::NameHash(true, W(n)), VELD_DB::NameHash(true, W(names[0]))) << n;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(AddImage(std::string("C:\\Same\\") + names[i]), i + 1);
  // The names are looked up in reverse order under a lower-case directory. Each must still get its
  // own ID, so the lookup must compare the stored names of every row that shares the key.
  for (int i = 3; i >= 0; --i) EXPECT_EQ(db_->FindImageID(W(std::string("c:\\same\\") + names[i])), i + 1) << names[i];
  EXPECT_EQ(db_->FindImageID(u"C:\\Same\\delta-0001.JPG"), 0);
  // Beta-0001.jpg differs from beta-0001.JPG only in case, so it is a duplicate even among
  // colliding rows.
  const Raised r = Catch([&] { AddImage("C:\\Same\\Beta-0001.jpg"); });
  EXPECT_EQ(r.code, 20);
  // delta gets 5, not 6: the refused add consumed no ID.
  EXPECT_EQ(AddImage("C:\\Same\\delta-0001.JPG"), 5);
}

TEST_F(RecordOps, NonAsciiLettersAreNotFolded) {
  // Folding covers ASCII letters only, so Äpfel and äpfel are two images. The lookup below still
  // matches 1 because its directory and extension differ only in ASCII case.
  ASSERT_EQ(AddImage("C:\\Fotos\\Äpfel.jpg"), 1);
  EXPECT_EQ(AddImage("C:\\Fotos\\äpfel.jpg"), 2);
  EXPECT_EQ(db_->FindImageID(W("c:\\fotos\\Äpfel.JPG")), 1);
}

TEST_F(RecordOps, LongFileNamesAreSplitAtThirtyTwoUnits) {
  const std::u16string name = u"abcdefghijklmnopqrstuvwxyz012345" u"6789.jpg";  // 40 units
  ImageRecord r;
  r.path = u"D:\\x\\" + name;
  db_->AddImage(r);
  VELD_DB::CTableBase* images = db_->imageTable();
  d4go(images->data(), 1);
  // 40 units: the first 32 go into fileName, and the last 8 (6789.jpg) go into the extName memo.
  EXPECT_EQ(VELD_DB::ReadWide(F(images, "fileName")), name.substr(0, 32));
  EXPECT_EQ(VELD_DB::ReadMemo(F(images, "extName")), u"6789.jpg");
  EXPECT_EQ(db_->FindImageID(u"d:\\X\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.JPG"), r.imageID);
  // The first 32 units alone do not find the image, so a match needs the memo tail as well.
  EXPECT_EQ(db_->FindImageID(u"D:\\x\\" + name.substr(0, 32)), 0);
  // Adding the same record again raises code 20.
  EXPECT_EQ(Catch([&] { db_->AddImage(r); }).code, 20);
}

TEST_F(RecordOps, GivenIdsAreStoredAndStillAdvanceTheCounter) {
  EXPECT_EQ(AddImage("C:\\p\\1.jpg", 100), 100);
  // The counter advanced by one for the given ID 100 and did not jump past it, so the next
  // assigned ID is 2.
  EXPECT_EQ(AddImage("C:\\p\\2.jpg"), 2);
  EXPECT_EQ(Counter("imageID"), 3);
  // An ID that is already stored is refused by the unique IID_IDX.
  const Raised r = Catch([&] { AddImage("C:\\p\\3.jpg", 100); });
  EXPECT_EQ(r.code, 20);
  // This refusal comes from the table layer, not from the name check, so its message is an engine
  // error rather than "Duplicate image name".
  EXPECT_EQ(r.message, "Engine Error 20 .\\Tables 1014");
  EXPECT_EQ(d4recCount(db_->imageTable()->data()), 2);
}

TEST_F(RecordOps, GeoTextIsStoredAsAMemo) {
  ImageRecord r;
  r.path = u"C:\\geo\\g.jpg";
  // A non-ASCII value goes into the memo and reads back unchanged.
  r.geoText = u"Zürich";
  db_->AddImage(r);
  d4go(db_->imageTable()->data(), 1);
  EXPECT_EQ(VELD_DB::ReadMemo(F(db_->imageTable(), "geoText")), u"Zürich");
}

TEST_F(RecordOps, DirectoriesAreStoredOnceWithATrailingBackslash) {
  int32_t a = 0, b = 0, c = 0;
  VELD_DB::CPathNameTable* paths = db_->pathnameTable();
  // "E:\\Pics" and "e:\\pics\\" get the same pathID 1: a missing trailing backslash is added and
  // case is folded. An empty directory is stored as a lone backslash with ID 2.
  paths->FindOrAddPath(u"E:\\Pics", &a, nullptr);
  paths->FindOrAddPath(u"e:\\pics\\", &b, nullptr);
  paths->FindOrAddPath(u"", &c, nullptr);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  d4go(paths->data(), 2);
  EXPECT_EQ(VELD_DB::ReadWide(F(paths, "path")), u"\\");
  EXPECT_EQ(Counter("pathID"), 3);
}

TEST_F(RecordOps, OverlongDirectoryIsFoundAgain) {
  // 304 units: "C:\\", 300 characters and a backslash. The test checks that a directory this long
  // is found again, is matched for duplicates and gets only one pathname row.
  const std::u16string dir = u"C:\\" + std::u16string(300, u'd') + u"\\";
  ASSERT_EQ(AddImage(N(dir) + "a.jpg"), 1);
  EXPECT_EQ(db_->FindImageID(dir + u"a.jpg"), 1);
  EXPECT_EQ(Catch([&] { AddImage(N(dir) + "A.jpg"); }).code, 20);
  EXPECT_EQ(d4recCount(db_->pathnameTable()->data()), 1);
}

TEST_F(RecordOps, AlbumOrderFollowsTheHighestOrder) {
  VELD_DB::CAlbumImagesTable* t = db_->albumImagesTable();
  // NextAlbumOrder is one more than the highest order in the album, or 1 when the album has no
  // rows.
  EXPECT_EQ(t->NextAlbumOrder(1), 1);
  db_->AddAlbumImage(1, 10);
  db_->AddAlbumImage(1, 11);
  EXPECT_EQ(t->NextAlbumOrder(1), 3);
  // Orders 1, 2, 5: append a row with order 5 directly.
  DATA4* d = t->data();
  d4appendStart(d, 0);
  d4blank(d);
  f4assignLong(d4field(d, "albumID"), 1);
  f4assignLong(d4field(d, "imageID"), 12);
  f4assignLong(d4field(d, "albumOrder"), 5);
  ASSERT_EQ(d4append(d), 0);
  EXPECT_EQ(t->NextAlbumOrder(1), 6);
  // Neighbouring albums do not count.
  db_->AddAlbumImage(2, 10);
  db_->AddAlbumImage(0, 10);
  EXPECT_EQ(t->NextAlbumOrder(1), 6);
  // Album 2 has one row, so its next order is 2. Albums 3 and -1 have none, so theirs is 1.
  EXPECT_EQ(t->NextAlbumOrder(2), 2);
  EXPECT_EQ(t->NextAlbumOrder(3), 1);
  EXPECT_EQ(t->NextAlbumOrder(-1), 1);
  // The same image twice in one album is refused by A_I_IDX.
  const Raised r = Catch([&] { db_->AddAlbumImage(2, 10); });
  EXPECT_EQ(r.message, "Engine Error 20 .\\Tables 2038");
}

TEST_F(RecordOps, CaptionsAreSetOnTheRowOfTheAlbumAndImage) {
  db_->AddAlbumImage(4, 40);
  db_->AddAlbumImage(4, 41);
  // The caption goes only on the row whose album and image both match (row 2).
  db_->SetAlbumImageCaption(4, 41, u"second");
  // An album/image pair with no row raises R4_EOF (engine code 3).
  const Raised r = Catch([&] { db_->SetAlbumImageCaption(4, 42, u"none"); });
  EXPECT_EQ(r.code, R4_EOF);
  EXPECT_EQ(r.message, "Engine Error 3 .\\Tables 1835");
  // Reopening proves the caption was written to the file.
  db_.reset();
  db_ = OpenCatalog();
  DATA4* d = db_->albumImagesTable()->data();
  d4go(d, 2);
  EXPECT_EQ(VELD_DB::ReadWide(d4field(d, "caption")), u"second");
  d4go(d, 1);
  EXPECT_EQ(VELD_DB::ReadWide(d4field(d, "caption")), u"");
}

TEST_F(RecordOps, AlbumTitlesAreUniqueIgnoringCase) {
  AlbumRecord a;
  a.title = u"Holiday";
  a.descript = u"beach";
  a.MPVFile = u"C:\\x.mpv";
  a.MPV_Date = 38000.75;
  a.cover_ID = 7;
  a.type = -3;
  a.imagesPP = 12;
  db_->AddAlbum(a);
  EXPECT_EQ(a.albumID, 1);
  AlbumRecord dup;
  dup.title = u"HOLIDAY";
  // Titles are compared ignoring case, so "HOLIDAY" is refused after "Holiday".
  const Raised r = Catch([&] { db_->AddAlbum(dup); });
  EXPECT_EQ(r.message, "Engine Error 20 .\\Tables 1864");
  AlbumRecord empty1, empty2;
  // Two albums with empty titles are both accepted, with IDs 2 and 3.
  db_->AddAlbum(empty1);
  db_->AddAlbum(empty2);
  EXPECT_EQ(empty1.albumID, 2);
  EXPECT_EQ(empty2.albumID, 3);
  // GetAlbumIDs lists every stored ID in ascending order.
  EXPECT_EQ(db_->GetAlbumIDs(), (std::vector<int32_t>{1, 2, 3}));

  // Every field set above reads back unchanged through GetAlbum.
  const AlbumRecord back = db_->GetAlbum(1);
  EXPECT_EQ(back.albumID, 1);
  EXPECT_EQ(back.title, u"Holiday");
  EXPECT_EQ(back.descript, u"beach");
  EXPECT_EQ(back.MPVFile, u"C:\\x.mpv");
  EXPECT_EQ(back.MPV_Date, 38000.75);
  EXPECT_EQ(back.cover_ID, 7);
  EXPECT_EQ(back.type, -3);
  EXPECT_EQ(back.imagesPP, 12);
  d4go(db_->albumTable()->data(), 1);
  // Album titles are hashed with the case-insensitive NameHash.
  EXPECT_EQ(uint32_t(f4long(F(db_->albumTable(), "titleHash"))), VELD_DB::NameHash(true, u"Holiday"));
}

TEST_F(RecordOps, UnknownAlbumAndKeywordGiveEmptyRecords) {
  AlbumRecord a;
  a.title = u"x";
  db_->AddAlbum(a);
  // A missing ID (2), zero or a negative ID gives an empty record with ID 0 rather than raising.
  for (int32_t id : {0, 2, -1}) {
    const AlbumRecord r = db_->GetAlbum(id);
    EXPECT_EQ(r.albumID, 0) << id;
    EXPECT_TRUE(r.title.empty() && r.descript.empty() && r.MPVFile.empty()) << id;
    const KeywordRecord k = db_->GetKeyword(id);
    EXPECT_EQ(k.keywordID, 0) << id;
    EXPECT_TRUE(k.title.empty()) << id;
  }
  // With no keywords stored, the ID list is empty.
  EXPECT_TRUE(db_->GetKeywordIDs().empty());
}

TEST_F(RecordOps, KeywordTitlesAreCaseSensitive) {
  KeywordRecord k;
  k.title = u"Sky";
  k.descript = u"blue";
  k.parent_KID = 0;
  db_->AddKeyword(k);
  KeywordRecord lower;
  lower.title = u"sky";
  lower.parent_KID = 1;
  // Unlike album titles, "sky" is accepted beside "Sky". Only the exact title "Sky" is refused
  // below.
  db_->AddKeyword(lower);
  EXPECT_EQ(k.keywordID, 1);
  EXPECT_EQ(lower.keywordID, 2);
  KeywordRecord same;
  same.title = u"Sky";
  const Raised r = Catch([&] { db_->AddKeyword(same); });
  EXPECT_EQ(r.message, "Engine Error 20 .\\Tables 2278");
  EXPECT_EQ(db_->GetKeywordIDs(), (std::vector<int32_t>{1, 2}));
  const KeywordRecord back = db_->GetKeyword(2);
  EXPECT_EQ(back.title, u"sky");
  EXPECT_EQ(back.parent_KID, 1);
  d4go(db_->keywordTable()->data(), 1);
  // Keyword titles use the case-sensitive NameHash (false).
  EXPECT_EQ(uint32_t(f4long(F(db_->keywordTable(), "titleHash"))), VELD_DB::NameHash(false, u"Sky"));
  // Next ID 3: the refused keyword consumed no ID.
  EXPECT_EQ(Counter("keywordID"), 3);
}

TEST_F(RecordOps, ManagedFoldersShareThePathTable) {
  AddImage("C:\\Photos\\a.jpg");
  // "c:\\PHOTOS" reuses pathID 1 from the image's directory, and "C:\\New" adds pathID 2. usage
  // keeps only the low 16 bits: 0x12345 becomes 0x2345 and -1 becomes 0xFFFF.
  db_->AddManagedFolder(0x12345, u"c:\\PHOTOS");
  db_->AddManagedFolder(-1, u"C:\\New");
  VELD_DB::CTableBase* folders = db_->managedFolderTable();
  ASSERT_EQ(d4recCount(folders->data()), 2);
  d4go(folders->data(), 1);
  EXPECT_EQ(f4long(F(folders, "usage")), 0x2345);
  EXPECT_EQ(f4long(F(folders, "pathID")), 1);
  d4go(folders->data(), 2);
  EXPECT_EQ(f4long(F(folders, "usage")), 0xFFFF);
  EXPECT_EQ(f4long(F(folders, "pathID")), 2);
}

TEST_F(RecordOps, ExifValuesAreKeptPerImage) {
  db_->AddEXIF(5, 38000.5, 10, -20, u"Maker", u"Model X");
  // Only one EXIF row may exist per image ID. A second one for image 5 raises code 20 and leaves
  // the count at 1.
  const Raised r = Catch([&] { db_->AddEXIF(5, 0, 0, 0, u"", u""); });
  EXPECT_EQ(r.code, 20);
  VELD_DB::CTableBase* exif = db_->EXIFTable();
  ASSERT_EQ(d4recCount(exif->data()), 1);
  d4go(exif->data(), 1);
  EXPECT_EQ(f4long(F(exif, "imageID")), 5);
  EXPECT_EQ(f4double(F(exif, "date")), 38000.5);
  EXPECT_EQ(f4long(F(exif, "latitude")), 10);
  EXPECT_EQ(f4long(F(exif, "longitude")), -20);
  EXPECT_EQ(VELD_DB::ReadWide(F(exif, "make")), u"Maker");
  EXPECT_EQ(VELD_DB::ReadWide(F(exif, "model")), u"Model X");
}

TEST_F(RecordOps, VacuumFlagIsStoredInTheFirstRecord) {
  db_->SetVacuum(1);
  db_.reset();
  db_ = OpenCatalog();
  DATA4* d = db_->administrativeInfo()->data();
  d4top(d);
  EXPECT_EQ(f4long(d4field(d, "vacuum")), 1);
  // The flag is stored in the first admin record, and the table still holds two records, so
  // setting it updated a row instead of appending one.
  EXPECT_EQ(d4recCount(d), 2);
}

TEST_F(RecordOps, DataSurvivesReopening) {
  AddImage("C:\\Photos\\a.jpg");
  AlbumRecord a;
  a.title = u"A";
  db_->AddAlbum(a);
  db_->AddAlbumImage(a.albumID, 1);
  db_.reset();
  db_ = OpenCatalog();
  EXPECT_EQ(db_->FindImageID(u"C:\\PHOTOS\\A.JPG"), 1);
  EXPECT_EQ(db_->GetAlbum(1).title, u"A");
  // After reopening, the album order, the image counter and a case-folded lookup all continue from
  // the stored data.
  EXPECT_EQ(db_->albumImagesTable()->NextAlbumOrder(1), 2);
  EXPECT_EQ(AddImage("C:\\Photos\\b.jpg"), 2);
}

}  // namespace
}  // namespace veld::imagedb_test
