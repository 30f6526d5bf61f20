// Whole conversions: a small old catalog whose every converted value is spelled out, and generated
// catalogs with every awkward case checked by veld-j2cb's comparison; the source renamed, nothing
// needed afterwards, no staging folder left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/conversion/conversion_fixture.h"
#include "tools/veld-j2cb/new_catalog.h"

namespace veld::conversion::testing {
namespace {

namespace fs = std::filesystem;
using j2cb::NewCatalog;

// Source identifiers that are not 1, 2, 3; ">" in paths, names, titles, captions and camera make;
// a managed folder without pathname row; a cover, album images and an EXIF row of an image that
// does not exist; albums in another stored order than their identifiers, one whose title is cut (its images and
// those of the album after it keep their albums); a keyword whose parent comes later, one whose
// title is repeated, and keyword images of a missing keyword, a missing image and a repeated pair.
std::string SmallCatalog() {
  return R"({"tables": {
  "administrativeInfo": [{"version": 3, "vacuumNeeded": true}],
  "pathnameTable": [{"pathnameID": 1, "pathname": "C:\\Photos\\"}, {"pathnameID": 2, "pathname": "D:\\Bob>s pics\\"}],
  "imageTable": [
    {"imageID": 100, "pathnameID": 1, "fileName": "a.jpg", "fileSysSize": 1234, "imageWidth": 640, "imageHeight": 480,
     "fileSysModificationDate": 38000.5, "presentationDate": 37999.25, "presentationDateSource": 2, "latitude": -5,
     "longitude": 7, "GPSSource": 1, "hidden": -1, "archived": 1, "PhotoOriginal": 1, "internalStatusField": 3},
    {"imageID": 7, "pathnameID": 2, "fileName": "It>s.JPG"},
    {"imageID": 55, "pathnameID": 1, "fileName": "c.jpg"}],
  "EXIFTable": [{"imageID": 7, "date": 38001.0, "latitude": 11, "longitude": 22, "cameraMake": "Can>on",
                 "cameraModel": "M1"}, {"imageID": 999, "cameraMake": "gone"}],
  "managedFolderTable": [{"pathNameID": 2, "usage": 65537}, {"pathNameID": 99, "usage": 3}],
  "albumTable": [
    {"albumID": 20, "title": "Trip", "description": "d>1", "MPVFile": "trip.mpv", "coverImageID": 55, "type": 2},
    {"albumID": 10, "title": "Home", "coverImageID": 999},
    {"albumID": 30, "title": "Zed>s"},
    {"albumID": 25, "title": ")" + std::string(300, 'T') + R"("}],
  "albumImagesTable": [
    {"albumID": 10, "imageID": 7, "albumOrder": 2, "caption": "second"},
    {"albumID": 10, "imageID": 100, "albumOrder": 1, "caption": "first>"},
    {"albumID": 10, "imageID": 999, "albumOrder": 3, "caption": "gone"},
    {"albumID": 20, "imageID": 55, "albumOrder": 5, "caption": "x"},
    {"albumID": 30, "imageID": 100, "albumOrder": 1, "caption": "never"}],
  "keywordTable": [
    {"keywordID": 5, "title": "Child", "parentKeywordID": 6},
    {"keywordID": 6, "title": "Parent"},
    {"keywordID": 8, "title": "Grandchild", "parentKeywordID": 5},
    {"keywordID": 9, "title": "Parent", "description": "a second Parent"}],
  "keywordImagesTable": [
    {"keywordID": 5, "imageID": 100}, {"keywordID": 6, "imageID": 7}, {"keywordID": 8, "imageID": 999},
    {"keywordID": 42, "imageID": 55}, {"keywordID": 5, "imageID": 100}]}})";
}

void ExpectConvertedState(const std::string& dir) {
  EXPECT_FALSE(fs::exists(dir + "/ImageCatalog.mdb"));
  EXPECT_TRUE(fs::exists(dir + "/ImageCatalog.orig"));
  EXPECT_FALSE(fs::exists(dir + "/ImageCatalog.converting"));
  ConvertJ2CB driver;
  EXPECT_EQ(Aim(driver, dir), 0);
}


TEST(EndToEnd, SmallCatalogValueByValue) {
  ScratchDir dir("small");
  WriteJsonCatalog(dir.path(), SmallCatalog());
  ConvertJ2CB driver;
  Aim(driver, dir.path());
  ASSERT_EQ(driver.Convert(), S_OK) << driver.LastError();
  ExpectConvertedState(dir.path());

  // Every alteration counted: ">" in image 7's path, folder 2's path, a description, a title and a
  // caption; the 300-unit title; cover 999, album image 999, keyword image 999, keyword 42 and the
  // EXIF row of image 999; the folder without pathname row; keyword title "Parent" and keyword
  // image (5, 100) repeated.
  const ConversionReport& report = driver.Report();
  const std::pair<ConversionReport::Kind, uint64_t> counts[] = {
      {ConversionReport::kApostrophe, 5},       {ConversionReport::kTextCut, 1},
      {ConversionReport::kMissingReference, 5}, {ConversionReport::kNoPlace, 1},
      {ConversionReport::kDuplicateMerged, 2},  {ConversionReport::kImageMerged, 0},
      {ConversionReport::kAlbumRenamed, 0},     {ConversionReport::kUnrepresentable, 0}};
  for (const auto& [kind, count] : counts) EXPECT_EQ(report.count(kind), count) << ConversionReport::KindName(kind);
  ASSERT_EQ(report.examples(ConversionReport::kTextCut).size(), 1u);
  const Alteration& cut = report.examples(ConversionReport::kTextCut)[0];
  EXPECT_EQ(cut.table, "albumTable");
  EXPECT_EQ(cut.sourceID, 25);
  EXPECT_EQ(cut.field, "title");
  EXPECT_EQ(cut.before, std::u16string(300, u'T'));
  EXPECT_EQ(cut.after, std::u16string(260, u'T'));
  const auto& missing = report.examples(ConversionReport::kMissingReference);
  EXPECT_TRUE(std::any_of(missing.begin(), missing.end(), [](const Alteration& a) {
    return a.table == "keywordImagesTable" && a.sourceID == 42 && a.field == "keywordID" && a.before == u"42" &&
           a.after == u"0";
  }));
  const NewCatalog c = j2cb::ReadNewCatalog(dir.path());

  EXPECT_EQ(c.vacuum, -1);
  // The managed folder pass runs first and stores its directory first.
  ASSERT_EQ(c.paths.size(), 2u);
  EXPECT_EQ(c.paths[0].path, u"D:\\Bob's pics\\");
  EXPECT_EQ(c.paths[1].path, u"C:\\Photos\\");
  ASSERT_EQ(c.images.size(), 3u);
  const std::u16string names[] = {u"a.jpg", u"It's.JPG", u"c.jpg"};
  const int32_t pathIDs[] = {c.paths[1].pathID, c.paths[0].pathID, c.paths[1].pathID};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.images[i].imageID, i + 1);
    EXPECT_EQ(c.images[i].fileName, names[i]);
    EXPECT_EQ(c.images[i].pathID, pathIDs[i]);
  }
  const j2cb::NewImage& a = c.images[0];
  EXPECT_EQ(a.fSysSize, 1234);
  EXPECT_EQ(a.width, 640);
  EXPECT_EQ(a.height, 480);
  EXPECT_EQ(a.fSysMdDate, 38000.5);
  EXPECT_EQ(a.Date, 37999.25);
  EXPECT_EQ(a.DateSource, 2);
  EXPECT_EQ(a.latitude, -5);
  EXPECT_EQ(a.longitude, 7);
  EXPECT_EQ(a.GPSSource, 1);
  EXPECT_EQ(a.hidden, -1);
  EXPECT_EQ(a.archived, 0);
  EXPECT_EQ(a.PhotoOrig, 1);
  EXPECT_EQ(a.iStatus, 3);
  EXPECT_GT(a.touched, 40000.0);

  ASSERT_EQ(c.exif.size(), 1u);
  EXPECT_EQ(c.exif[0].imageID, 2);
  EXPECT_EQ(c.exif[0].make, u"Can>on");
  EXPECT_EQ(c.exif[0].model, u"M1");
  EXPECT_EQ(c.exif[0].date, 38001.0);
  EXPECT_EQ(c.exif[0].latitude, 11);

  ASSERT_EQ(c.folders.size(), 1u);
  EXPECT_EQ(c.folders[0].usage, 1);
  EXPECT_EQ(c.folders[0].pathID, c.paths[0].pathID);

  ASSERT_EQ(c.albums.size(), 4u);
  EXPECT_EQ(c.albums[0].title, u"Trip");
  EXPECT_EQ(c.albums[0].descript, u"d'1");
  EXPECT_EQ(c.albums[0].MPVFile, u"trip.mpv");
  EXPECT_EQ(c.albums[0].cover_ID, 3);
  EXPECT_EQ(c.albums[0].type, 2);
  EXPECT_EQ(c.albums[1].title, u"Home");
  EXPECT_EQ(c.albums[1].cover_ID, 0);
  EXPECT_EQ(c.albums[2].title, u"Zed's");
  EXPECT_EQ(c.albums[3].title, std::u16string(260, u'T'));

  struct AlbumImage {
    int32_t album, image, order;
    std::u16string caption;
  };
  const AlbumImage expectedImages[] = {{2, 1, 1, u"first'"}, {2, 2, 2, u"second"}, {2, 0, 3, u"gone"},
                                       {1, 3, 1, u"x"},      {3, 1, 1, u"never"}};
  ASSERT_EQ(c.albumImages.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(c.albumImages[i].albumID, expectedImages[i].album) << i;
    EXPECT_EQ(c.albumImages[i].imageID, expectedImages[i].image) << i;
    EXPECT_EQ(c.albumImages[i].albumOrder, expectedImages[i].order) << i;
    EXPECT_EQ(c.albumImages[i].caption, expectedImages[i].caption) << i;
  }

  ASSERT_EQ(c.keywords.size(), 3u);
  EXPECT_EQ(c.keywords[0].title, u"Child");
  EXPECT_EQ(c.keywords[0].parent_KID, 2);  // its parent comes later
  EXPECT_EQ(c.keywords[1].title, u"Parent");
  EXPECT_EQ(c.keywords[2].title, u"Grandchild");
  EXPECT_EQ(c.keywords[2].parent_KID, 1);
  const std::pair<int32_t, int32_t> keywordImages[] = {{1, 1}, {2, 2}, {3, 0}, {0, 3}};
  ASSERT_EQ(c.keywordImages.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(c.keywordImages[i].keywordID, keywordImages[i].first) << i;
    EXPECT_EQ(c.keywordImages[i].imageID, keywordImages[i].second) << i;
  }

  EXPECT_EQ(Verify(dir.path()), std::vector<std::string>());
}

TEST(EndToEnd, GeneratedCatalogsVerifyClean) {
  struct Case {
    uint64_t seed;
    size_t images;
    bool awkward;
    std::optional<size_t> albums;
  };
  const Case cases[] = {{1, 300, true, 24}, {2, 500, true, {}}, {3, 200, false, {}}, {4, 0, true, {}}};
  for (const Case& c : cases) {
    ScratchDir dir("generated");
    mkcatalog::RandomOptions o;
    o.seed = c.seed;
    o.images = c.images;
    o.awkward = c.awkward;
    o.albums = c.albums;
    WriteRandomCatalog(dir.path(), o);
    std::string error;
    ASSERT_EQ(ConvertDirectory(dir.path(), &error), S_OK) << "seed " << c.seed << ": " << error;
    ExpectConvertedState(dir.path());
    EXPECT_EQ(Verify(dir.path()), std::vector<std::string>()) << "seed " << c.seed;
  }
}

TEST(EndToEnd, VerifySeesADifferentOldCatalog) {
  ScratchDir dir("tampered");
  mkcatalog::RandomOptions o;
  o.images = 100;
  o.awkward = true;
  WriteRandomCatalog(dir.path(), o);
  ASSERT_EQ(ConvertDirectory(dir.path()), S_OK);
  // Another catalog of the same shape in place of the renamed one: other sizes, dates, titles.
  o.seed = 2;
  WriteRandomCatalog(dir.path(), o);
  fs::rename(dir.file("ImageCatalog.mdb"), dir.file("ImageCatalog.orig"));
  const std::vector<std::string> differences = Verify(dir.path());
  EXPECT_FALSE(differences.empty());
}

}  // namespace
}  // namespace veld::conversion::testing
