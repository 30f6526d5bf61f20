// The new catalog as the conversion passes see it: the image database operations they call, with
// the values they hand over. The real implementation forwards to VELD_IDB::VELD_ImageDataBase and
// turns its exceptions into TargetCatalogError; tests may put an in-memory catalog in its place.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace veld::conversion {

// One source image as the image pass reads it (the image's full path already composed and decoded).
struct SourceImageRow {
  int32_t imageID = 0;
  double modificationDate = 0.0;
  std::u16string fullPath;
  int32_t fileSize = 0;
  double presentationDate = 0.0;
  int16_t dateSource = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t latitude = 0;
  int32_t longitude = 0;
  int16_t gpsSource = 0;
  int16_t hidden = 0;
  int16_t archived = 0;
  int16_t photoOriginal = 0;
  int16_t internalStatus = 0;
};

struct AlbumValues {
  std::u16string title;
  std::u16string description;
  std::u16string mpvFile;
  int32_t coverImageID = 0;
  double mpvFileDate = 0.0;
  int16_t type = 0;
};

struct KeywordValues {
  std::u16string title;
  std::u16string description;
  int32_t parentID = 0;
};

struct ExifValues {
  int32_t imageID = 0;  // the target identifier
  double date = 0.0;
  int32_t latitude = 0;
  int32_t longitude = 0;
  std::u16string cameraMake;
  std::u16string cameraModel;
};

// A failure of the new catalog: the image database's code (an engine result for its engine
// failures, 20 for a duplicate, -1 otherwise) and its message.
class TargetCatalogError : public std::runtime_error {
 public:
  TargetCatalogError(int32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int32_t code() const { return code_; }

 private:
  int32_t code_;
};

class TargetCatalog {
 public:
  TargetCatalog() = default;
  TargetCatalog(const TargetCatalog&) = delete;
  TargetCatalog& operator=(const TargetCatalog&) = delete;
  // Closes every file of the catalog.
  virtual ~TargetCatalog() = default;

  virtual void SetVacuum(int16_t value) = 0;
  virtual void AddManagedFolder(int32_t usage, const std::u16string& folderPath) = 0;
  // Adds the image under a new identifier and returns it; a path already present is refused.
  virtual int32_t AddImage(const SourceImageRow& row) = 0;
  virtual int32_t FindImageID(const std::u16string& fullPath) = 0;
  virtual void AddEXIF(const ExifValues& values) = 0;
  virtual int32_t AddAlbum(const AlbumValues& values) = 0;
  // Every album identifier in ascending order.
  virtual std::vector<int32_t> GetAlbumIDs() = 0;
  // The album's title as stored (empty when there is no such album).
  virtual std::u16string GetAlbumTitle(int32_t albumID) = 0;
  virtual void AddAlbumImage(int32_t albumID, int32_t imageID) = 0;
  virtual void SetAlbumImageCaption(int32_t albumID, int32_t imageID, const std::u16string& caption) = 0;
  virtual int32_t AddKeyword(const KeywordValues& values) = 0;
  virtual std::vector<int32_t> GetKeywordIDs() = 0;
  virtual std::u16string GetKeywordTitle(int32_t keywordID) = 0;
  // Sets the parent of a keyword already written (one whose parent was written after it).
  virtual void SetKeywordParent(int32_t keywordID, int32_t parentID) = 0;
  virtual void AddKeywordImage(int32_t keywordID, int32_t imageID) = 0;
};

}  // namespace veld::conversion
