// Reading every table of the old catalog that the conversion uses, through the source reader.
#include "tools/veld-j2cb/old_catalog.h"

#include "conversion/driver/driver.h"
#include "conversion/driver/source_fields.h"

namespace veld::j2cb {

namespace {

using conversion::SourceTable;

// Calls row(table) for every row of the table in stored order.
template <typename Row>
void EachRow(source::SourceDatabase& db, const std::string& name, Row row) {
  // Rows are visited until IsEOF, starting wherever OpenSourceTable leaves the cursor; an empty
  // table never calls row.
  SourceTable table = conversion::OpenSourceTable(db, name);
  for (; !table->IsEOF(); table->MoveNext()) row(table);
}

}  // namespace

OldCatalog ReadOldCatalog(const std::string& path) {
  auto db = source::MakeJetDatabase();
  // The database is opened with the same connect string as the conversion, so this code reads the
  // old catalog as the conversion does.
  db->Open(path, conversion::kSourceConnect);
  OldCatalog c;
  {
    // Only the first row of administrativeInfo is read, and the block ends admin's lifetime before
    // the other tables are opened.
    SourceTable admin = conversion::OpenSourceTable(*db, "administrativeInfo");
    c.vacuumNeeded = admin.Short("vacuumNeeded");
  }
  EachRow(*db, "imageTable", [&](const SourceTable& t) {
    OldImage i;
    i.imageID = t.Long("imageID");
    i.pathnameID = t.Long("pathnameID");
    i.fileName = t.Text("fileName");
    i.modificationDate = t.Date("fileSysModificationDate");
    i.fileSize = t.Long("fileSysSize");
    i.presentationDate = t.Date("presentationDate");
    i.dateSource = t.Short("presentationDateSource");
    i.width = t.Long("imageWidth");
    i.height = t.Long("imageHeight");
    i.latitude = t.Long("latitude");
    i.longitude = t.Long("longitude");
    i.gpsSource = t.Short("GPSSource");
    i.hidden = t.Short("hidden");
    i.archived = t.Short("archived");
    i.photoOriginal = t.Short("PhotoOriginal");
    i.internalStatus = t.Short("internalStatusField");
    c.images.push_back(std::move(i));
  });
  // Tables are read in a different order from the new catalog, which is harmless because each one
  // fills its own vector.
  EachRow(*db, "pathnameTable",
          [&](const SourceTable& t) { c.paths.push_back({t.Long("pathnameID"), t.Text("pathname")}); });
  // The braces follow OldFolder's order, pathNameID then usage.
  EachRow(*db, "managedFolderTable",
          [&](const SourceTable& t) { c.folders.push_back({t.Long("pathNameID"), t.Long("usage")}); });
  // A catalog without an EXIF table gives a false table here, which leaves c.exif empty rather
  // than throwing as OpenSourceTable would.
  if (SourceTable exif = conversion::OpenOptionalSourceTable(*db, "EXIFTable")) {
    for (; !exif->IsEOF(); exif->MoveNext()) {
      c.exif.push_back({exif.Long("imageID"), exif.Long("latitude"), exif.Long("longitude"), exif.Date("date"),
                        exif.Text("cameraMake"), exif.Text("cameraModel")});
    }
  }
  EachRow(*db, "albumTable", [&](const SourceTable& t) {
    c.albums.push_back({t.Long("albumID"), t.Long("coverImageID"), t.Text("title"), t.Text("description"),
                        t.Text("MPVFile"), t.Date("MPVFileModificationDate"), t.Short("type")});
  });
  EachRow(*db, "albumImagesTable", [&](const SourceTable& t) {
    c.albumImages.push_back({t.Long("albumID"), t.Long("imageID"), t.Long("albumOrder"), t.Text("caption")});
  });
  EachRow(*db, "keywordTable", [&](const SourceTable& t) {
    c.keywords.push_back({t.Long("keywordID"), t.Long("parentKeywordID"), t.Text("title"), t.Text("description")});
  });
  EachRow(*db, "keywordImagesTable",
          [&](const SourceTable& t) { c.keywordImages.push_back({t.Long("keywordID"), t.Long("imageID")}); });
  db->Close();
  return c;
}

}  // namespace veld::j2cb
