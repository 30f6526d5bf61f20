// The linear title look-ups against the specified walk (DirectTitleLookups): on a small in-memory
// catalog driven by random adds and queries (repeated titles, cut titles, identifiers handed out
// twice by a lagging counter); and whole conversions of random old catalogs without cut, repeated
// or empty titles or parents stored after their children, whose new catalogs must be byte for byte
// the same whether albums and keywords are found by source identifier (the default) or by title
// through the specified walk (and images found by path or remembered).
#include <gtest/gtest.h>

#include <random>

#include "tests/conversion/conversion_fixture.h"
#include "tests/conversion/direct_lookups.h"

namespace veld::conversion::testing {
namespace {

// Albums and keywords as (identifier, stored title) in stored order; a look-up by identifier finds
// the first record with it, and titles are stored cut at 260 units, as the catalog does.
class TitleCatalog final : public TargetCatalog {
 public:
  static std::u16string Stored(const std::u16string& t) { return t.substr(0, 260); }

  int32_t Add(std::vector<std::pair<int32_t, std::u16string>>& rows, int32_t id, const std::u16string& title) {
    rows.emplace_back(id, Stored(title));
    return id;
  }
  static std::vector<int32_t> IDs(const std::vector<std::pair<int32_t, std::u16string>>& rows) {
    std::vector<int32_t> ids;
    for (const auto& row : rows) ids.push_back(row.first);
    std::stable_sort(ids.begin(), ids.end());
    return ids;
  }
  static std::u16string Title(const std::vector<std::pair<int32_t, std::u16string>>& rows, int32_t id) {
    for (const auto& row : rows) {
      if (row.first == id) return row.second;
    }
    return {};
  }

  std::vector<int32_t> GetAlbumIDs() override { return IDs(albums); }
  std::u16string GetAlbumTitle(int32_t id) override { return Title(albums, id); }
  std::vector<int32_t> GetKeywordIDs() override { return IDs(keywords); }
  std::u16string GetKeywordTitle(int32_t id) override { return Title(keywords, id); }

  void SetVacuum(int16_t) override {}
  void AddManagedFolder(int32_t, const std::u16string&) override {}
  int32_t AddImage(const SourceImageRow&) override { return 0; }
  int32_t FindImageID(const std::u16string&) override { return 0; }
  void AddEXIF(const ExifValues&) override {}
  int32_t AddAlbum(const AlbumValues&) override { return 0; }
  void AddAlbumImage(int32_t, int32_t) override {}
  void SetAlbumImageCaption(int32_t, int32_t, const std::u16string&) override {}
  int32_t AddKeyword(const KeywordValues&) override { return 0; }
  void SetKeywordParent(int32_t, int32_t) override {}
  void AddKeywordImage(int32_t, int32_t) override {}

  std::vector<std::pair<int32_t, std::u16string>> albums, keywords;
};

TEST(TitleLookups, AgreeWithTheSpecifiedWalkOnRandomCatalogs) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    const std::u16string titles[] = {u"", u"a", u"A", u"b", u"x y", std::u16string(260, u'L'),
                                     std::u16string(300, u'L'), std::u16string(261, u'L')};
    auto title = [&] { return titles[pick(8)]; };
    TitleCatalog catalog;
    int32_t counter = 1 + pick(3);
    auto nextID = [&] {
      // Mostly rising identifiers; now and then one handed out again or out of order.
      const int r = pick(10);
      return r == 0 ? 1 + pick(counter) : r == 1 ? counter + 5 : counter++;
    };
    for (int i = pick(6); i > 0; --i) catalog.Add(catalog.albums, nextID(), title());
    for (int i = pick(6); i > 0; --i) catalog.Add(catalog.keywords, nextID(), title());

    LinearTitleLookups linear;
    DirectTitleLookups direct;
    linear.StartAlbumSearch(catalog);
    direct.StartAlbumSearch(catalog);
    for (const std::u16string& t : titles)
      EXPECT_EQ(linear.FindAlbum(catalog, t), direct.FindAlbum(catalog, t)) << "seed " << seed;

    linear.StartKeywordSearch(catalog);
    direct.StartKeywordSearch(catalog);
    for (int step = 0; step < 30; ++step) {
      if (pick(2) == 0) {
        const int32_t id = catalog.Add(catalog.keywords, nextID(), title());
        linear.KeywordAdded(catalog, id);
        direct.KeywordAdded(catalog, id);
      }
      const std::u16string t = title();
      ASSERT_EQ(linear.FindKeyword(catalog, t), direct.FindKeyword(catalog, t))
          << "seed " << seed << " step " << step << " title length " << t.size();
    }
  }
}

// An earlier catalog whose album with an empty title and keyword "Keyword 2" come before the
// random catalog's own.
constexpr char kEarlierCatalog[] = R"({"tables": {
  "administrativeInfo": [{"version": 3, "vacuumNeeded": false}],
  "pathnameTable": [{"pathnameID": 1, "pathname": "E:\\\\Before\\\\"}],
  "imageTable": [{"imageID": 1, "pathnameID": 1, "fileName": "z.jpg"}],
  "albumTable": [{"albumID": 1, "title": ""}],
  "keywordTable": [{"keywordID": 1, "title": "Keyword 2"}, {"keywordID": 2, "title": ""}]}})";

// Images whose source IDs repeat (7 on two rows with different paths) or are missing (999),
// referred to by albums and keywords.
constexpr char kRepeatedImageIDs[] = R"({"tables": {
  "administrativeInfo": [{"version": 3, "vacuumNeeded": false}],
  "pathnameTable": [{"pathnameID": 1, "pathname": "C:\\P\\"}],
  "imageTable": [{"imageID": 7, "pathnameID": 1, "fileName": "b.jpg"}, {"imageID": 3, "pathnameID": 1, "fileName": "c.jpg"},
                 {"imageID": 7, "pathnameID": 1, "fileName": "a.jpg"}],
  "albumTable": [{"albumID": 1, "title": "A", "coverImageID": 7}],
  "albumImagesTable": [{"albumID": 1, "imageID": 7, "albumOrder": 1}, {"albumID": 1, "imageID": 999, "albumOrder": 2},
                       {"albumID": 1, "imageID": 3, "albumOrder": 3}],
  "keywordTable": [{"keywordID": 1, "title": "K"}],
  "keywordImagesTable": [{"keywordID": 1, "imageID": 7}, {"keywordID": 1, "imageID": 3}]}})";

// Source image and keyword IDs far apart or below zero (so that they are looked up among sorted
// pairs or in a map rather than in tables indexed by ID), one image ID repeated, referred to by
// albums and keywords, also with IDs that no row has.
constexpr char kSparseImageIDs[] = R"({"tables": {
  "administrativeInfo": [{"version": 3, "vacuumNeeded": false}],
  "pathnameTable": [{"pathnameID": 1, "pathname": "C:\\P\\"}],
  "imageTable": [{"imageID": -40000, "pathnameID": 1, "fileName": "m.jpg"}, {"imageID": 2000000000, "pathnameID": 1, "fileName": "b.jpg"},
                 {"imageID": 12, "pathnameID": 1, "fileName": "c.jpg"}, {"imageID": 2000000000, "pathnameID": 1, "fileName": "a.jpg"}],
  "albumTable": [{"albumID": 1, "title": "A", "coverImageID": 2000000000}],
  "albumImagesTable": [{"albumID": 1, "imageID": 12, "albumOrder": 1}, {"albumID": 1, "imageID": 13, "albumOrder": 2},
                       {"albumID": 1, "imageID": -40000, "albumOrder": 3}, {"albumID": 1, "imageID": 2000000000, "albumOrder": 4}],
  "keywordTable": [{"keywordID": 1, "title": "K"}, {"keywordID": 2000000000, "title": "Far"}, {"keywordID": -5, "title": "Below"}],
  "keywordImagesTable": [{"keywordID": 1, "imageID": 2000000000}, {"keywordID": 1, "imageID": -40000},
                         {"keywordID": 1, "imageID": 2147483647}, {"keywordID": 1, "imageID": 12},
                         {"keywordID": 2000000000, "imageID": 12}, {"keywordID": -5, "imageID": 12},
                         {"keywordID": -5, "imageID": -40000}, {"keywordID": 77, "imageID": 12}]}})";

// With the specified walks for titles and the path search for images on one side, identity by
// source identifier and the remembered images on the other.
TEST(TitleLookups, ConversionsWriteTheSameCatalogAsTheSpecifiedWalk) {
  FixedClock clock;
  struct Case {
    uint64_t seed;
    size_t images, albums, keywords;
    bool earlier;
    const char* json;  // a fixed catalog instead of a random one
  };
  const Case cases[] = {{1, 150, 24, 40, false, nullptr}, {2, 120, 30, 50, true, nullptr},
                        {3, 200, 20, 30, false, nullptr}, {4, 100, 35, 40, true, nullptr},
                        {5, 0, 0, 0, false, kRepeatedImageIDs}, {6, 0, 0, 0, false, kSparseImageIDs}};
  for (const Case& c : cases) {
    mkcatalog::RandomOptions o;
    o.seed = c.seed;
    o.images = c.images;
    o.albums = c.albums;
    o.keywords = c.keywords;
    o.awkward = true;
    o.titleCases = false;
    Snapshot written[2];
    for (int direct = 0; direct < 2; ++direct) {
      ScratchDir dir("lookups");
      if (c.earlier) {
        WriteJsonCatalog(dir.path(), kEarlierCatalog);
        ASSERT_EQ(ConvertDirectory(dir.path()), S_OK);
      }
      if (c.json != nullptr) {
        WriteJsonCatalog(dir.path(), c.json);
      } else {
        WriteRandomCatalog(dir.path(), o);
      }
      ConvertJ2CB driver;
      if (direct == 1) {
        driver.SetTitleLookups(std::make_unique<DirectTitleLookups>());
        driver.SetImageLookupBySearch(true);
      }
      Aim(driver, dir.path());
      ASSERT_EQ(driver.Convert(), S_OK) << "seed " << c.seed << ": " << driver.LastError();
      EXPECT_GT(driver.Stats().rows[ConversionStats::kAlbumImages], 0u) << "seed " << c.seed;
      EXPECT_GT(driver.Stats().rows[ConversionStats::kKeywordImages], 0u) << "seed " << c.seed;
      written[direct] = TakeSnapshot(dir.path());
      if (c.json != nullptr) {
        EXPECT_EQ(Verify(dir.path()), std::vector<std::string>()) << "seed " << c.seed;
      }
    }
    EXPECT_EQ(CatalogDifferences(written[0], written[1]), std::vector<std::string>()) << "seed " << c.seed;
  }
}

}  // namespace
}  // namespace veld::conversion::testing
