// Row generation for the seeded random catalog. Table positions follow OldCatalogSchema().
#include "tools/veld-mkcatalog/random_catalog.h"

#include <algorithm>
#include <string>

namespace veld::mkcatalog {
namespace {

// Positions must match the table order of OldCatalogSchema(), since counts_ and GetRow index by
// them.
enum TableId { kImage, kPathname, kAdmin, kFolder, kExif, kAlbum, kAlbumImages, kOriginal, kKeyword, kKeywordImages };

// Adds a fixed increment, then applies xor-shift-multiply twice. Nearby inputs such as consecutive
// row numbers therefore give unrelated outputs.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The n-th random number of a row.
uint64_t Draw(uint64_t rowSeed, int n) { return Mix(rowSeed + uint64_t(n) * 0x632BE59BD9B4E019ull); }

// Widens byte by byte, so only ASCII text keeps its meaning.
std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A whole-second OLE date between 2000-01-01 and about 2012.
double RandomDate(uint64_t r) { return 36526.0 + double(r % (4500ull * 86400)) / 86400.0; }

// Awkward text variants, chosen by the row number: ">" (the stored apostrophe), non-ASCII
// (accents, CJK, a character outside the basic plane), longer than 32 and than 260 UTF-16 units.
std::u16string AwkwardPart(size_t i) {
  // Cycles through six variants: 0 to 3 are the symbol and non-ASCII cases, 4 is 40 units (over
  // 32) and 5 is 300 units (over 260).
  switch (i % 6) {
    case 0: return u"Bob>s";
    case 1: return u"\u00C9t\u00E9 \u00E0 Z\u00FCrich";
    case 2: return u"\u6771\u4EAC\u306E\u5199\u771F";
    case 3: return u"party \U0001F389";
    case 4: return std::u16string(40, u'x');
    default: return std::u16string(300, u'L');
  }
}

}  // namespace

// With 1000 images: 100 dirs, 10 albums of 100 images, 20 keywords, 3 folders, 500 EXIF rows, 50
// originals and 3000 keyword images. With 0 images: 1 dir, 1 folder and no albums or keywords.
RandomCatalog::RandomCatalog(const RandomOptions& o) : options_(o), tables_(OldCatalogSchema()) {
  const size_t n = o.images;
  dirs_ = o.dirs.value_or(std::max<size_t>(1, n / 10));
  albums_ = o.albums.value_or(n == 0 ? 0 : std::max<size_t>(1, n / 100));
  const size_t albumImages = o.albumImages.value_or(albums_ * std::min<size_t>(100, n));
  // Rounds up. For example, 250 album images over 3 albums gives 84 per album.
  perAlbum_ = albums_ == 0 ? 0 : (albumImages + albums_ - 1) / albums_;
  keywords_ = o.keywords.value_or(n == 0 ? 0 : std::max<size_t>(1, n / 50));
  counts_.assign(tables_.size(), 0);
  counts_[kImage] = n;
  counts_[kPathname] = dirs_;
  counts_[kAdmin] = 1;
  // --awkward adds one extra folder, the last, which GetRow points at a pathname that does not
  // exist.
  counts_[kFolder] = o.folders.value_or(std::min<size_t>(3, dirs_)) + (o.awkward ? 1 : 0);
  counts_[kExif] = o.exif.value_or(n / 2);
  counts_[kAlbum] = albums_;
  counts_[kAlbumImages] = albums_ == 0 ? 0 : albumImages;
  counts_[kOriginal] = n / 20;
  counts_[kKeyword] = keywords_;
  // Kept at zero when there are no keywords or no images, because GetRow divides by both counts.
  counts_[kKeywordImages] = keywords_ == 0 || n == 0 ? 0 : o.keywordImages.value_or(3 * n);
}

void RandomCatalog::GetRow(size_t table, size_t i, Row* row) const {
  // Each row's randomness depends only on the seed, the table and the row number. Rows can be
  // produced in any order and repeat exactly.
  const uint64_t r = Mix(options_.seed * 0x100000001B3ull + table) ^ Mix(i);
  // Every cell starts default, so cases that assign fewer values than columns leave the rest
  // unset.
  row->assign(tables_[table].columns.size(), Cell{});
  Row& c = *row;
  const size_t images = options_.images;
  switch (table) {
    case kImage: ImageRow(i, r, row); break;
    case kPathname: PathRow(i, r, row); break;
    case kAdmin:
      c = {int64_t{3}, int64_t(Draw(r, 0) % 2), RandomDate(Draw(r, 1))};
      break;
    case kFolder: {
      const bool missing = options_.awkward && i + 1 == counts_[kFolder];
      // The missing folder's pathname id is dirs_ + 1000, past every pathname id (1..dirs_).
      c = {int64_t(missing ? dirs_ + 1000 : i % dirs_ + 1), int64_t(i % 3)};
      break;
    }
    case kExif: ExifRow(i, r, row); break;
    case kAlbum: AlbumRow(i, r, row); break;
    case kAlbumImages: AlbumImageRow(i, r, row); break;
    case kOriginal:
      // Original rows belong to images 1, 21, 41 and so on.
      c = {int64_t(20 * i + 1), int64_t(Draw(r, 0) % dirs_ + 1), U("orig_" + std::to_string(i) + ".jpg")};
      break;
    case kKeyword: KeywordRow(i, r, row); break;
    case kKeywordImages:
      c = {int64_t(Draw(r, 0) % keywords_ + 1), int64_t(Draw(r, 1) % images + 1)};
      break;
    default: break;
  }
}

void RandomCatalog::PathRow(size_t i, uint64_t r, Row* row) const {
  // For example, row 0 might give "C:\Photos\2005\Folder 1". Every fifth row starting at 1 gets an
  // awkward suffix under --awkward.
  std::u16string path = U("C:\\Photos\\" + std::to_string(2000 + Draw(r, 0) % 12) + "\\Folder " + std::to_string(i + 1));
  if (options_.awkward && i % 5 == 1) path += u" " + AwkwardPart(i / 5);
  *row = {int64_t(i + 1), path + u"\\"};
}

void RandomCatalog::ImageRow(size_t i, uint64_t r, Row* row) const {
  // With --duplicate-paths, image index 1 takes image 0's folder and name, so both rows share one
  // path.
  const size_t dup = options_.duplicatePaths && i == 1 ? 0 : i;
  // Numbered within the folder, as cameras number them: image dup is the (dup / dirs + 1)-th of
  // folder dup % dirs + 1.
  std::u16string name = U("IMG_" + std::to_string(dup / dirs_ + 1));
  // With 100 dirs, index 250 lands in folder 51 as IMG_3.
  if (options_.awkward && i % 4 == 2) name += u" " + AwkwardPart(i / 4);
  name += u".JPG";
  const double modified = RandomDate(Draw(r, 1));
  *row = {int64_t(i + 1), int64_t(dup % dirs_ + 1), name, modified, int64_t(Draw(r, 2) % 20000000),
          modified - double(Draw(r, 3) % 1000) / 86400.0, int64_t(Draw(r, 4) % 3), int64_t(640 + Draw(r, 5) % 4000),
          int64_t(480 + Draw(r, 6) % 3000), int64_t(int32_t(Draw(r, 7) % 360000000) - 180000000),
          int64_t(int32_t(Draw(r, 8) % 180000000) - 90000000), int64_t(Draw(r, 9) % 3), int64_t(i % 17 == 5),
          int64_t(i % 23 == 7), int64_t(Draw(r, 10) % 2), int64_t(Draw(r, 11) % 4)};
}

void RandomCatalog::ExifRow(size_t i, uint64_t r, Row* row) const {
  static const char* const kMakes[] = {"Canon", "Nikon", "Olympus", "Pentax"};
  Cell make = U(kMakes[Draw(r, 0) % 4]);
  if (options_.awkward && i % 9 == 4) make = std::monostate{};
  *row = {int64_t(2 * i + 1), RandomDate(Draw(r, 1)), int64_t(Draw(r, 2) % 90000000), int64_t(Draw(r, 3) % 180000000),
          make, U("Model " + std::to_string(Draw(r, 4) % 50))};
}

// An awkward part that is not cut by a 260-unit field, when title cases are off.
std::u16string RandomCatalog::TitlePart(size_t i) const {
  // With title cases off, the 300-unit variant is swapped for the 40-unit one, so no title exceeds
  // 260 units.
  return options_.titleCases || i % 6 != 5 ? AwkwardPart(i) : AwkwardPart(4);
}

void RandomCatalog::AlbumRow(size_t i, uint64_t r, Row* row) const {
  Cell title = U("Album " + std::to_string(i + 1));
  const bool titleCases = options_.awkward && options_.titleCases;
  if (options_.awkward && i % 3 == 1) title = std::get<std::u16string>(title) + u" " + TitlePart(i / 3);
  // With more than 3 albums, albums 2 and 3 get empty titles.
  if (titleCases && i >= 1 && i <= 2 && albums_ > 3) title = std::u16string();  // two empty titles
  // With 10 albums this is index 6 (album 7). The i + 1 < albums_ test keeps it off the last
  // album.
  if (titleCases && albums_ >= 3 && i == albums_ / 2 + 1 && i + 1 < albums_)  // cut, in the middle
    title = std::get<std::u16string>(title) + u" " + AwkwardPart(5);
  if (options_.duplicateAlbumTitles && i == 1) title = u"Album 1";
  Cell description = U("Album description " + std::to_string(i + 1));
  if (options_.awkward && i % 4 == 3) description = std::monostate{};
  const size_t images = options_.images;
  // Cover 0 is used only when there are no images.
  int64_t cover = images == 0 ? 0 : int64_t(Draw(r, 0) % images + 1);
  if (options_.awkward && i % 5 == 2) cover = int64_t(images + 500);  // no such image
  *row = {int64_t(i + 1), title, description, U("album" + std::to_string(i + 1) + ".mpv"), cover,
          RandomDate(Draw(r, 1)), int64_t(Draw(r, 2) % 3)};
}

void RandomCatalog::AlbumImageRow(size_t i, uint64_t r, Row* row) const {
  // Albums are interleaved in stored order and their orders descend, so the per-album query must
  // both filter and sort.
  const size_t album = i % albums_, position = i / albums_;
  const size_t images = options_.images;
  // The max keeps the modulus non-zero when there are no images.
  int64_t image = int64_t(Draw(r, 0) % std::max<size_t>(images, 1) + 1);
  if (options_.awkward && i % 11 == 6) image = int64_t(images + 1000);  // no such image
  Cell caption = U("Caption " + std::to_string(i + 1));
  if (options_.awkward && i % 7 == 3) caption = std::monostate{};
  if (options_.awkward && i % 7 == 5) caption = U("It>s ") + AwkwardPart(i / 7);
  *row = {int64_t(album + 1), image, int64_t(perAlbum_ - position), caption};
}

void RandomCatalog::KeywordRow(size_t i, uint64_t r, Row* row) const {
  Cell title = U("Keyword " + std::to_string(i + 1));
  // Only ids 1..i can be drawn, all of them stored before row i.
  int64_t parent = i == 0 ? 0 : int64_t(Draw(r, 0) % i + 1);  // an earlier keyword
  if (options_.awkward) {
    if (i % 6 == 3) title = std::get<std::u16string>(title) + u" " + TitlePart(i / 6);
  }
  if (options_.awkward && options_.titleCases) {
    // For example, row 2 gets "Keyword 2", the title of row 1.
    if (i % 6 == 2) title = U("Keyword " + std::to_string(i));  // the title of the previous row
    if (i >= 4 && i <= 5) title = std::u16string();
    // Row 4 gets parent 7. The test keeps the parent within the keyword ids 1..keywords_.
    if (i % 6 == 4 && i + 2 < keywords_) parent = int64_t(i + 3);  // parent stored later
    if (i + 1 == keywords_ && keywords_ >= 7)  // over 260 units
      title = std::get<std::u16string>(title) + u" " + AwkwardPart(5);
  }
  *row = {int64_t(i + 1), title, U("About keyword " + std::to_string(i + 1)), parent};
}

}  // namespace veld::mkcatalog
