// Passes 1 and 2: managed folders, and images with their EXIF values; reading a source image with
// its full path, and MapImageID, which finds the target image of a source image: remembered from
// the images pass, or looked up by its path.
#include <algorithm>
#include <limits>
#include <unordered_set>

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
    if (!paths->Seek("=", pathID)) {
      if (reporting_) report_.Add(ConversionReport::kNoPlace, "managedFolderTable", pathID, "pathNameID", Number(pathID), {});
      continue;
    }
    const std::string path = paths.Text("pathName");
    const int32_t usage = folders.Long("usage");
    imageDatabase_->AddManagedFolder(usage, DecodeNoted(path, "managedFolderTable", pathID, "pathName"));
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

std::u16string ConvertJ2CB::ComposeNotedImagePath(const SourceTable& imageRow, int32_t sourceID) {
  const int32_t pathID = imageRow.Long("pathnameID");
  SourceTable& paths = *pathnameRecordset_;
  paths->SetCurrentIndex("pathnameIDIndex");
  if (!paths->Seek("=", pathID) && checking_) {
    report_.AddBlocker("image " + std::to_string(sourceID) + ": its pathname row " + std::to_string(pathID) +
                       " does not exist");
    return {};
  }
  const std::string directory = paths.Text("pathname");
  const std::string name = imageRow.Text("fileName");
  const std::u16string path = Decode(directory + name);
  NoteImagePath(directory, name, path, sourceID);
  return path;
}

void ConvertJ2CB::ReadSourceImage(SourceImageRow& row) {
  const SourceTable& images = *imageRecordset_;
  row.imageID = images.Long("imageID");
  row.modificationDate = images.Date("fileSysModificationDate");
  row.fullPath = ComposeNotedImagePath(images, row.imageID);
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
  addedImages_.clear();
  imageBySourceID_.clear();
  while (!images->IsEOF()) {
    ReadSourceImage(row);
    position_.sourceID = row.imageID;
    position_.text = row.fullPath;
    images->MoveNext();
    progress_.Step();
    if (row.fullPath.empty() && checking_) continue;  // no pathname row: a blocker, noted
    int32_t targetID = 0;
    try {
      targetID = imageDatabase_->AddImage(row);
    } catch (const TargetCatalogError& e) {
      if (e.code() != kUniqueRefused || (!mergeDuplicates_ && !checking_)) throw;
      targetID = MergeImage(row);
    }
    ++stats_.rows[ConversionStats::kImages];
    addedImages_.emplace_back(row.imageID, targetID);
    if (exif) ConvertExif(exif, row.imageID, targetID);
  }
  RememberImages();
  if (exif) {
    ReportStrayExif(exif);
    exif->Close();
  }
}

int32_t ConvertJ2CB::MergeImage(const SourceImageRow& row) {
  // The image of the same path is the one added for an earlier row (the search below finds it).
  const int32_t targetID = imageDatabase_->FindImageID(row.fullPath);
  int32_t first = 0;
  for (const auto& [source, target] : addedImages_) {
    if (target == targetID) {
      first = source;
      break;
    }
  }
  if (checking_ && !mergeDuplicates_) {
    report_.AddBlocker("images " + std::to_string(first) + " and " + std::to_string(row.imageID) +
                       " have the same path \"" + Utf8(row.fullPath) + "\"");
  } else {
    NoteMerged(ConversionReport::kImageMerged, "imageTable", row.imageID, "path", row.fullPath,
               u"image " + Number(first));
  }
  return targetID;
}

void ConvertJ2CB::ReportStrayExif(const SourceTable& exif) {
  // Every EXIF row met by its image was converted; only when the table holds more rows than that
  // is it read through, for rows of images that do not exist or second rows of one image.
  const int32_t rows = exif->GetRecordCount();
  if (!reporting_ || rows <= 0 || uint64_t(rows) == stats_.exifRows + exifRefused_) return;
  SourceTable all = OpenSourceTable(*sourceDatabase_, "EXIFTable");
  std::unordered_set<int32_t> seen;
  for (; !all->IsEOF(); all->MoveNext()) {
    const int32_t image = all.Long("imageID");
    if (MapImageID(image) == 0) {
      report_.Add(ConversionReport::kMissingReference, "EXIFTable", image, "imageID", Number(image), {});
    } else if (!seen.insert(image).second) {
      report_.Add(ConversionReport::kNoPlace, "EXIFTable", image, "imageID", Number(image), {});
    }
  }
  all->Close();
}

void ConvertJ2CB::RememberImages() {
  std::sort(addedImages_.begin(), addedImages_.end());
  // Which of several rows of one source ID the search meets is the old catalog's business.
  size_t kept = 0;
  for (size_t i = 0; i < addedImages_.size(); ++i) {
    if (kept > 0 && addedImages_[kept - 1].first == addedImages_[i].first) {
      addedImages_[kept - 1].second = kSearchImage;
    } else {
      addedImages_[kept++] = addedImages_[i];
    }
  }
  addedImages_.resize(kept);
  if (!addedImages_.empty()) {
    const int64_t first = addedImages_.front().first;
    const int64_t span = int64_t{addedImages_.back().first} - first + 1;
    if (span <= 2 * static_cast<int64_t>(addedImages_.size()) + 4096) {
      imageBySourceID_.assign(static_cast<size_t>(span), 0);
      for (const auto& [source, target] : addedImages_) imageBySourceID_[static_cast<size_t>(source - first)] = target;
      firstImageID_ = first;
      addedImages_.clear();
    }
  }
  addedImages_.shrink_to_fit();
}

void ConvertJ2CB::ConvertExif(const SourceTable& exif, int32_t sourceID, int32_t targetID) {
  if (!exif->Seek("=", sourceID)) return;
  position_.text.clear();
  ExifValues values;
  values.imageID = targetID;
  values.date = exif.Date("date");
  values.latitude = exif.Long("latitude");
  values.longitude = exif.Long("longitude");
  // Camera make and model keep their ">" characters.
  values.cameraMake = DecodeNoted(exif.Text("cameraMake"), "EXIFTable", sourceID, "cameraMake", Apostrophes::kKeep);
  values.cameraModel = DecodeNoted(exif.Text("cameraModel"), "EXIFTable", sourceID, "cameraModel", Apostrophes::kKeep);
  // A merged image may bring a second EXIF row, which the new catalog refuses: the first stays.
  if (!Refused([&] { imageDatabase_->AddEXIF(values); })) {
    ++stats_.exifRows;
  } else {
    ++exifRefused_;
    NoteMerged(ConversionReport::kDuplicateMerged, "EXIFTable", sourceID, "imageID", Number(sourceID));
  }
}

int32_t ConvertJ2CB::MapImageID(int32_t sourceImageID) {
  if (searchImages_) return SearchImageID(sourceImageID);
  int32_t target = 0;  // 0: no row of the old catalog has that ID
  if (!imageBySourceID_.empty()) {
    const int64_t at = int64_t{sourceImageID} - firstImageID_;
    if (at >= 0 && at < static_cast<int64_t>(imageBySourceID_.size())) target = imageBySourceID_[static_cast<size_t>(at)];
  } else {
    const auto it = std::lower_bound(addedImages_.begin(), addedImages_.end(),
                                     std::make_pair(sourceImageID, std::numeric_limits<int32_t>::min()));
    if (it != addedImages_.end() && it->first == sourceImageID) target = it->second;
  }
  return target == kSearchImage ? SearchImageID(sourceImageID) : target;
}

int32_t ConvertJ2CB::SearchImageID(int32_t sourceImageID) {
  SourceTable& images = *imageRecordset_;
  images->SetCurrentIndex("imageIDIndex");
  if (!images->Seek("=", sourceImageID)) return 0;
  return imageDatabase_->FindImageID(ComposeImagePath(images));
}

}  // namespace veld::conversion
