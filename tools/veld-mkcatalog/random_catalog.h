// A seeded random old catalog: sizes derived from the image count unless given, every value a
// function of (seed, table, row) so that the same options always give the same file, and optional
// awkward cases that a conversion must survive plus the two cases that make it fail.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/veld-mkcatalog/catalog_schema.h"

namespace veld::mkcatalog {

struct RandomOptions {
  uint64_t seed = 1;
  size_t images = 1000;
  std::optional<size_t> dirs, albums, albumImages, keywords, keywordImages, exif, folders;
  bool awkward = false;
  // With awkward: titles that identify no row by title (cut album titles in the middle of the
  // albums, a keyword title over 260 units, repeated keyword titles, two albums and two keywords
  // with empty titles) and parents stored after their children. Off: the other awkward cases only.
  bool titleCases = true;
  bool duplicatePaths = false;        // two images with the same path and file name
  bool duplicateAlbumTitles = false;  // two albums with the same non-empty title
};

class RandomCatalog final : public CatalogSource {
 public:
  explicit RandomCatalog(const RandomOptions& options);
  const std::vector<TableSchema>& Tables() const override { return tables_; }
  size_t RowCount(size_t table) const override { return counts_[table]; }
  void GetRow(size_t table, size_t index, Row* row) const override;

 private:
  void ImageRow(size_t i, uint64_t r, Row* row) const;
  void PathRow(size_t i, uint64_t r, Row* row) const;
  void AlbumRow(size_t i, uint64_t r, Row* row) const;
  void AlbumImageRow(size_t i, uint64_t r, Row* row) const;
  void KeywordRow(size_t i, uint64_t r, Row* row) const;
  std::u16string TitlePart(size_t i) const;
  void ExifRow(size_t i, uint64_t r, Row* row) const;

  RandomOptions options_;
  std::vector<TableSchema> tables_;
  std::vector<size_t> counts_;
  size_t dirs_, albums_, perAlbum_, keywords_;
};

}  // namespace veld::mkcatalog
