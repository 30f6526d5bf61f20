// Images (by full path, every value), the stored directories (text as first met, hash), managed
// folders (in record order) and EXIF values (by image).
#include <map>
#include <unordered_set>

#include "imagedb/hash.h"
#include "imagedb/path_split.h"
#include "tools/veld-j2cb/compare.h"

namespace veld::j2cb {

// Every old image row is matched to a new image by its folded stored path, and every value is
// compared against the first row matched to that image.
void Comparison::Images() {
  std::unordered_map<int32_t, const NewImage*> byID;
  for (const NewImage& image : now_.images) byID.emplace(image.imageID, &image);
  std::unordered_set<int32_t> matched;
  // Rows with no pathname row or no match keep 0 here, and Exif skips them.
  imageRowTargets_.assign(old_.images.size(), 0);
  for (size_t row = 0; row < old_.images.size(); ++row) {
    const OldImage& o = old_.images[row];
    const std::string what = "image " + std::to_string(o.imageID);
    std::u16string path;
    if (!SourcePath(o, &path)) {
      Differ(what + ": the old catalog has no pathname row " + std::to_string(o.pathnameID));
      continue;
    }
    const std::u16string stored = StoredPath(path);
    const auto found = newImagesByPath_.find(FoldCase(stored));
    if (found == newImagesByPath_.end()) {
      Differ(what + " \"" + Printable(path) + "\": not in the new catalog");
      continue;
    }
    // at cannot fail, since both byID and newImagesByPath_ were built from now_.images.
    const NewImage& n = *byID.at(found->second);
    const std::string where = what + " \"" + Printable(path) + "\"";
    // Set even for a merged second row, so Exif can still map that row's EXIF to the first row's
    // image.
    imageRowTargets_[row] = n.imageID;
    if (!matched.insert(n.imageID).second) {
      // Merged into the image of the first row with this path, whose values it has.
      if (!Listed(conversion::ConversionReport::kImageMerged, "imageTable", o.imageID, "path"))
        Differ(where + ": a second old image has its path");
      continue;
    }
    std::u16string directory, fileName;
    VELD_DB::SplitDirectoryAndFile(path, &directory, &fileName);
    // The hash is taken over the file name split from the uncut decoded path.
    Field(where, "fnHash", int32_t(VELD_DB::NameHash(true, fileName)), n.fnHash);
    // A directory is stored once, in the letter case it was first met in.
    Field(where, "path", FoldDirectory(stored), FoldDirectory(newPaths_[n.pathID] + n.fileName));
    Field(where, "fSysMdDate", o.modificationDate, n.fSysMdDate);
    Field(where, "fSysSize", o.fileSize, n.fSysSize);
    Field(where, "Date", o.presentationDate, n.Date);
    Field(where, "DateSource", int32_t(o.dateSource), n.DateSource);
    Field(where, "width", o.width, n.width);
    Field(where, "height", o.height, n.height);
    Field(where, "latitude", o.latitude, n.latitude);
    Field(where, "longitude", o.longitude, n.longitude);
    Field(where, "GPSSource", int32_t(o.gpsSource), n.GPSSource);
    Field(where, "hidden", int32_t(o.hidden), n.hidden);
    // archived is expected to be 0 for every image.
    Field(where, "archived", int32_t(0), n.archived);
    Field(where, "PhotoOrig", int32_t(o.photoOriginal), n.PhotoOrig);
    Field(where, "iStatus", int32_t(o.internalStatus), n.iStatus);
  }
  // Any new image that no old row matched is reported as not in the old catalog.
  for (const NewImage& n : now_.images) {
    if (matched.count(n.imageID) == 0)
      Differ("new image " + std::to_string(n.imageID) + " \"" + Printable(newPaths_[n.pathID] + n.fileName) +
             "\": not in the old catalog");
  }
}

void Comparison::Paths() {
  // Each directory is stored as the first row that needs it has it (managed folders first, then
  // images in stored order), cut to the field, hashed whole without regard to case.
  struct Expected {
    std::u16string text;
    int32_t hash;
  };
  std::unordered_map<std::u16string, Expected> first;  // folded stored form -> expected row
  // Adds a backslash when the directory lacks one, cuts it to 260 units and keys it by its folded
  // stored form. try_emplace keeps the first spelling: "C:\Pics" met before "c:\pics\" expects the
  // text "C:\Pics\". The hash is taken over the uncut directory.
  auto meet = [&](std::u16string directory) {
    if (directory.empty() || directory.back() != u'\\') directory += u'\\';
    const std::u16string stored = StoredText(directory);
    first.try_emplace(FoldCase(stored), Expected{stored, int32_t(VELD_DB::NameHash(true, directory))});
  };
  // Managed folders are met before images, so a folder's spelling wins over an image's spelling of
  // the same directory.
  for (const OldFolder& f : old_.folders) {
    const auto dir = oldPaths_.find(f.pathNameID);
    if (dir != oldPaths_.end()) meet(Decode(old_.paths[dir->second].pathname));
  }
  for (const OldImage& o : old_.images) {
    std::u16string path, directory, fileName;
    if (!SourcePath(o, &path)) continue;
    VELD_DB::SplitDirectoryAndFile(path, &directory, &fileName);
    meet(directory);
  }
  for (const NewPath& p : now_.paths) {
    const std::string what = "directory " + std::to_string(p.pathID) + " \"" + Printable(p.path) + "\"";
    const auto found = first.find(FoldCase(p.path));
    if (found == first.end()) {
      Differ(what + ": no old image or managed folder has it");
      continue;
    }
    Field(what, "path", found->second.text, p.path);
    Field(what, "pathHash", found->second.hash, p.pathHash);
    // d_access is expected to be 0 for every directory.
    Field(what, "d_access", int32_t(0), p.d_access);
  }
}

void Comparison::Folders() {
  struct Folder {
    int32_t usage;
    std::u16string path;
  };
  std::vector<Folder> expected;
  for (const OldFolder& f : old_.folders) {
    const auto dir = oldPaths_.find(f.pathNameID);
    // A folder whose pathname row is missing is left out, so later folders move up one position.
    if (dir == oldPaths_.end()) continue;  // skipped by the conversion
    std::u16string path = Decode(old_.paths[dir->second].pathname);
    if (path.empty() || path.back() != u'\\') path += u'\\';
    // The usage is taken as an unsigned 16-bit value, so a stored -1 would be expected as 65535.
    expected.push_back({int32_t(uint16_t(f.usage)), path});
  }
  if (expected.size() != now_.folders.size())
    Differ("managedFolderTable: " + std::to_string(now_.folders.size()) + " folders, expected " +
           std::to_string(expected.size()));
  for (size_t i = 0; i < expected.size() && i < now_.folders.size(); ++i) {
    const std::string what = "managed folder " + std::to_string(i + 1);
    Field(what, "usage", expected[i].usage, now_.folders[i].usage);
    // Both paths are folded, so the letter case of a folder's path is not compared. A folder whose
    // pathID has no row compares as empty text.
    Field(what, "path", FoldCase(expected[i].path), FoldCase(newPaths_[now_.folders[i].pathID]));
  }
}

void Comparison::Exif() {
  std::unordered_map<int32_t, size_t> oldExif;  // source image -> first EXIF row
  // emplace keeps the first EXIF row of each source image.
  for (size_t i = 0; i < old_.exif.size(); ++i) oldExif.emplace(old_.exif[i].imageID, i);
  std::map<int32_t, NewExif> expected;
  for (size_t i = 0; i < old_.images.size(); ++i) {
    const auto row = oldExif.find(old_.images[i].imageID);
    const int32_t target = imageRowTargets_[i];
    if (row == oldExif.end() || target == 0) continue;
    const OldExif& e = old_.exif[row->second];
    // Keyed by new image. When two old rows map to the same image, the later row's EXIF overwrites
    // the earlier one. Make and model are decoded keeping their apostrophes and cut like any
    // stored text.
    expected[target] = NewExif{target, e.latitude, e.longitude, e.date, StoredText(DecodeCamera(e.make)),
                               StoredText(DecodeCamera(e.model))};
  }
  std::map<int32_t, const NewExif*> actual;
  for (const NewExif& e : now_.exif) actual.emplace(e.imageID, &e);
  for (const auto& [image, e] : expected) {
    const std::string what = "EXIF of new image " + std::to_string(image);
    const auto found = actual.find(image);
    if (found == actual.end()) {
      Differ(what + ": missing");
      continue;
    }
    Field(what, "date", e.date, found->second->date);
    Field(what, "latitude", e.latitude, found->second->latitude);
    Field(what, "longitude", e.longitude, found->second->longitude);
    Field(what, "make", e.make, found->second->make);
    Field(what, "model", e.model, found->second->model);
  }
  // Any EXIF row for a new image that no old image's EXIF maps to is reported.
  for (const auto& [image, e] : actual) {
    if (expected.count(image) == 0) Differ("EXIF of new image " + std::to_string(image) + ": not in the old catalog");
  }
}

}  // namespace veld::j2cb
