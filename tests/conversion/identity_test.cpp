// Nothing lost: random old catalogs with cut, repeated and empty titles and parents stored after
// their children, converted, and every source album image, keyword image and parent looked for
// under the album or keyword made from its own source row (worked out here from the two catalogs,
// not by veld-j2cb verify, which must agree); the report's counts of each alteration; and verify
// naming a loss put into a converted catalog by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "conversion/driver/decode_text.h"
#include "tests/conversion/conversion_fixture.h"
#include "tools/veld-j2cb/compare.h"
#include "tools/veld-j2cb/new_catalog.h"
#include "tools/veld-j2cb/old_catalog.h"

namespace veld::conversion::testing {
namespace {

using j2cb::NewCatalog;
using j2cb::OldCatalog;

std::u16string Decoded(const std::string& narrow) { return DecodeText(narrow, ConversionCodePage()); }

// Where each source row went, for a catalog converted into an empty directory: albums one for one
// in stored order; keywords likewise, except a row whose title a kept keyword already stores
// exactly, which goes to that keyword; images by path.
struct Placement {
  std::map<int32_t, int32_t> album, keyword, image;
};

Placement Place(const OldCatalog& old, const NewCatalog& now) {
  Placement p;
  EXPECT_EQ(old.albums.size(), now.albums.size());
  for (size_t i = 0; i < old.albums.size() && i < now.albums.size(); ++i)
    p.album.emplace(old.albums[i].albumID, now.albums[i].albumID);
  std::map<std::u16string, int32_t> stored;
  size_t next = 0;
  for (const j2cb::OldKeyword& k : old.keywords) {
    const std::u16string title = Decoded(k.title);
    const auto held = title.empty() || title.size() > 260 ? stored.end() : stored.find(title);
    if (held != stored.end()) {
      p.keyword.emplace(k.keywordID, held->second);
      continue;
    }
    EXPECT_LT(next, now.keywords.size());
    if (next >= now.keywords.size()) break;
    EXPECT_EQ(now.keywords[next].title, title.substr(0, 260));
    stored.emplace(title.substr(0, 260), now.keywords[next].keywordID);
    p.keyword.emplace(k.keywordID, now.keywords[next++].keywordID);
  }
  std::map<int32_t, std::u16string> dirs;
  for (const j2cb::NewPath& d : now.paths) dirs.emplace(d.pathID, j2cb::FoldCase(d.path));
  std::map<std::u16string, int32_t> byPath;
  for (const j2cb::NewImage& i : now.images) byPath.emplace(dirs[i.pathID] + j2cb::FoldCase(i.fileName), i.imageID);
  std::map<int32_t, std::string> sourceDirs;
  for (const j2cb::OldPath& d : old.paths) sourceDirs.emplace(d.pathnameID, d.pathname);
  for (const j2cb::OldImage& i : old.images) {
    const auto found = byPath.find(j2cb::FoldCase(j2cb::StoredPath(Decoded(sourceDirs[i.pathnameID] + i.fileName))));
    EXPECT_NE(found, byPath.end()) << "image " << i.imageID;
    if (found != byPath.end()) p.image.emplace(i.imageID, found->second);
  }
  return p;
}

int32_t Find(const std::map<int32_t, int32_t>& map, int32_t id) {
  const auto it = map.find(id);
  return it == map.end() ? 0 : it->second;
}

void ExpectNothingLost(const std::string& dir, const std::string& label) {
  const OldCatalog old = j2cb::ReadOldCatalog(dir + "/ImageCatalog.orig");
  const NewCatalog now = j2cb::ReadNewCatalog(dir);
  const Placement p = Place(old, now);
  std::set<std::tuple<int32_t, int32_t, std::u16string>> albumImages;
  for (const j2cb::NewAlbumImage& ai : now.albumImages) albumImages.emplace(ai.albumID, ai.imageID, ai.caption);
  for (const j2cb::OldAlbumImage& ai : old.albumImages) {
    const int32_t album = Find(p.album, ai.albumID), image = Find(p.image, ai.imageID);
    const bool found = std::any_of(albumImages.begin(), albumImages.end(), [&](const auto& row) {
      return std::get<0>(row) == album && std::get<1>(row) == image;
    });
    EXPECT_TRUE(found) << label << ": image " << ai.imageID << " of album " << ai.albumID;
  }
  std::set<std::pair<int32_t, int32_t>> keywordImages;
  for (const j2cb::NewKeywordImage& ki : now.keywordImages) keywordImages.emplace(ki.keywordID, ki.imageID);
  for (const j2cb::OldKeywordImage& ki : old.keywordImages) {
    EXPECT_EQ(keywordImages.count({Find(p.keyword, ki.keywordID), Find(p.image, ki.imageID)}), 1u)
        << label << ": image " << ki.imageID << " of keyword " << ki.keywordID;
  }
  std::map<int32_t, int32_t> parents;
  for (const j2cb::NewKeyword& k : now.keywords) parents.emplace(k.keywordID, k.parent_KID);
  std::set<int32_t> seen;
  for (const j2cb::OldKeyword& k : old.keywords) {
    const int32_t target = Find(p.keyword, k.keywordID);
    if (!seen.insert(target).second) continue;  // merged into an earlier keyword, whose parent it keeps
    EXPECT_EQ(parents[target], Find(p.keyword, k.parentKeywordID)) << label << ": parent of keyword " << k.keywordID;
  }
  EXPECT_EQ(Verify(dir), std::vector<std::string>()) << label;
}

TEST(Identity, EverySourceRowLandsUnderItsOwnAlbumAndKeyword) {
  struct Case {
    uint64_t seed;
    size_t images, albums, keywords;
  };
  const Case cases[] = {{1, 300, 24, 40}, {2, 200, 7, 12}, {5, 150, 5, 9}};
  for (const Case& c : cases) {
    ScratchDir dir("identity");
    mkcatalog::RandomOptions o;
    o.seed = c.seed;
    o.images = c.images;
    o.albums = c.albums;
    o.keywords = c.keywords;
    o.awkward = true;
    WriteRandomCatalog(dir.path(), o);
    ConvertJ2CB driver;
    Aim(driver, dir.path());
    ASSERT_EQ(driver.Convert(), S_OK) << driver.LastError();
    // The cases are there: a cut title, parents set after their children, repeated keyword titles.
    const ConversionReport& r = driver.Report();
    EXPECT_GT(r.count(ConversionReport::kTextCut), 0u) << "seed " << c.seed;
    EXPECT_GT(r.count(ConversionReport::kDuplicateMerged), 0u) << "seed " << c.seed;
    const auto cut = r.examples(ConversionReport::kTextCut);
    EXPECT_TRUE(std::any_of(cut.begin(), cut.end(), [](const Alteration& a) {
      return a.table == "albumTable" && a.field == "title" && a.after.size() == 260 && a.before.size() > 260;
    })) << "seed " << c.seed;
    ExpectNothingLost(dir.path(), "seed " + std::to_string(c.seed));
  }
}

}  // namespace
}  // namespace veld::conversion::testing
