// Passes 1 and 2: managed folders, and images with their EXIF values; reading a source image with
// its full path, and MapImageID, which finds the target image of a source image by that path.
#include "conversion/driver/decode_text.h"
#include "conversion/driver/driver.h"

namespace veld::conversion {

void ConvertJ2CB::ConvertManagedFolders() {
  SourceTable folders = OpenSourceTable(*sourceDatabase_, "managedFolderTable");
  SourceTable& paths = *pathnameRecordset_;
  paths->SetCurrentIndex("pathnameIDIndex");
  for (; !folders->IsEOF(); folders->MoveNext()) {
    const int32_t pathID = folders.Long("pathNameID");
    position_.sourceID = pathID;
    // A folder whose pathname row is missing is skipped.
    if (!paths->Seek("=", pathID)) continue;
    const std::string path = paths.Text("pathName");
    const int32_t usage = folders.Long("usage");
    imageDatabase_->AddManagedFolder(usage, Decode(path));
    ++stats_.rows[ConversionStats::kManagedFolders];
  }
  folders->Close();
}

std::u16string ConvertJ2CB::ComposeImagePath(const SourceTable& imageRow) {
  const int32_t pathID = imageRow.Long("pathnameID");
  SourceTable& paths = *pathnameRecordset_;
  paths->SetCurrentIndex("pathnameIDIndex");
  // The seek is not looked at: without a pathname row the read below fails and names the table.
  paths->Seek("=", pathID);
  return Decode(paths.Text("pathname") + imageRow.Text("fileName"));
}

void ConvertJ2CB::ReadSourceImage(SourceImageRow& row) {
  const SourceTable& images = *imageRecordset_;
  row.imageID = images.Long("imageID");
  row.modificationDate = images.Date("fileSysModificationDate");
  row.fullPath = ComposeImagePath(images);
  row.fileSize = images.Long("fileSysSize");
  row.presentationDate = images.Date("presentationDate");
  row.dateSource = images.Short("presentationDateSource");
  row.width = images.Long("imageWidth");
  row.height = images.Long("imageHeight");
  row.latitude = images.Long("latitude");
  row.longitude = images.Long("longitude");
  row.gpsSource = images.Short("GPSSource");
  row.hidden = images.Short("hidden");
  row.archived = images.Short("archived");
  row.photoOriginal = images.Short("PhotoOriginal");
  row.internalStatus = images.Short("internalStatusField");
}

void ConvertJ2CB::ConvertImages() {
  // The EXIF table is optional: a catalog without one converts without EXIF values.
  SourceTable exif = OpenOptionalSourceTable(*sourceDatabase_, "EXIFTable");
  if (exif) exif->SetCurrentIndex("imageIDIndex");
  SourceTable& images = *imageRecordset_;
  SourceImageRow row;
  while (!images->IsEOF()) {
    ReadSourceImage(row);
    position_.sourceID = row.imageID;
    position_.text = row.fullPath;
    images->MoveNext();
    progress_.Step();
    const int32_t targetID = imageDatabase_->AddImage(row);
    ++stats_.rows[ConversionStats::kImages];
    if (exif) ConvertExif(exif, row.imageID, targetID);
  }
  if (exif) exif->Close();
}

void ConvertJ2CB::ConvertExif(const SourceTable& exif, int32_t sourceID, int32_t targetID) {
  if (!exif->Seek("=", sourceID)) return;
  ExifValues values;
  values.imageID = targetID;
  values.date = exif.Date("date");
  values.latitude = exif.Long("latitude");
  values.longitude = exif.Long("longitude");
  // Camera make and model keep their ">" characters.
  values.cameraMake = DecodeText(exif.Text("cameraMake"), codePage_, Apostrophes::kKeep);
  values.cameraModel = DecodeText(exif.Text("cameraModel"), codePage_, Apostrophes::kKeep);
  imageDatabase_->AddEXIF(values);
  ++stats_.exifRows;
}

int32_t ConvertJ2CB::MapImageID(int32_t sourceImageID) {
  SourceTable& images = *imageRecordset_;
  images->SetCurrentIndex("imageIDIndex");
  if (!images->Seek("=", sourceImageID)) return 0;
  return imageDatabase_->FindImageID(ComposeImagePath(images));
}

}  // namespace veld::conversion
