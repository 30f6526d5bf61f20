// Nothing lost: random old catalogs with cut, repeated and empty titles and parents stored after
// their children, converted, and every source album image, keyword image and parent looked for
// under the album or keyword made from its own source row (worked out here from the two catalogs,
// not by veld-j2cb verify, which must agree); the report's counts of each alteration; and verify
// naming a loss put into a converted catalog by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "conversion/driver/decode_text.h"
#include "engine/engine.h"
#include "imagedb/field_io.h"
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
  for (const j2cb::NewImage& i : now.images)
    byPath.emplace(dirs[i.pathID] + j2cb::FoldCase(i.fileName), i.imageID);
  std::map<int32_t, std::string> sourceDirs;
  for (const j2cb::OldPath& d : old.paths) sourceDirs.emplace(d.pathnameID, d.pathname);
  for (const j2cb::OldImage& i : old.images) {
    const auto found =
        byPath.find(j2cb::FoldCase(j2cb::StoredPath(Decoded(sourceDirs[i.pathnameID] + i.fileName))));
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
  for (const j2cb::NewAlbumImage& ai : now.albumImages)
    albumImages.emplace(ai.albumID, ai.imageID, ai.caption);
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
    EXPECT_EQ(parents[target], Find(p.keyword, k.parentKeywordID))
        << label << ": parent of keyword " << k.keywordID;
  }
  EXPECT_EQ(Verify(dir), std::vector<std::string>()) << label;
}

mkcatalog::RandomOptions Awkward(uint64_t seed, size_t images, size_t albums, size_t keywords) {
  mkcatalog::RandomOptions o;
  o.seed = seed;
  o.images = images;
  o.albums = albums;
  o.keywords = keywords;
  o.awkward = true;
  return o;
}

TEST(Identity, EverySourceRowLandsUnderItsOwnAlbumAndKeyword) {
  const mkcatalog::RandomOptions cases[] = {Awkward(1, 300, 24, 40), Awkward(2, 200, 7, 12),
                                            Awkward(5, 150, 5, 9)};
  for (const mkcatalog::RandomOptions& c : cases) {
    ScratchDir dir("identity");
    WriteRandomCatalog(dir.path(), c);
    ConvertJ2CB driver;
    Aim(driver, dir.path());
    ASSERT_EQ(driver.Convert(), S_OK) << driver.LastError();
    // The cases are there: a cut title, parents set after their children, repeated keyword titles.
    const ConversionReport& r = driver.Report();
    EXPECT_GT(r.count(ConversionReport::kTextCut), 0u) << "seed " << c.seed;
    EXPECT_GT(r.count(ConversionReport::kDuplicateMerged), 0u) << "seed " << c.seed;
    const auto cut = r.examples(ConversionReport::kTextCut);
    EXPECT_TRUE(std::any_of(cut.begin(), cut.end(),
                            [](const Alteration& a) {
                              return a.table == "albumTable" && a.field == "title" && a.after.size() == 260 &&
                                     a.before.size() > 260;
                            }))
        << "seed " << c.seed;
    ExpectNothingLost(dir.path(), "seed " + std::to_string(c.seed));
  }
}

// Writes one field of one record of a converted catalog's table, indexes kept up to date.
void Tamper(const std::string& dir, const char* table, long record, const char* field,
            const std::variant<int32_t, std::u16string>& value) {
  CODE4 c4{};
  code4init(&c4);
  c4.errOff = 1;
  c4.compatibility = 30;
  DATA4* data = d4open(&c4, (dir + "/" + table + ".dbf").c_str());
  ASSERT_NE(data, nullptr) << table;
  ASSERT_EQ(d4go(data, record), 0);
  ASSERT_EQ(d4lock(data, record), 0);
  FIELD4* f = d4field(data, field);
  ASSERT_NE(f, nullptr) << field;
  if (const int32_t* number = std::get_if<int32_t>(&value)) {
    VELD_DB::AssignInt(f, *number);
  } else {
    VELD_DB::AssignWide(f, std::get<std::u16string>(value));
  }
  EXPECT_EQ(d4write(data, record), 0);
  d4unlock(data);
  d4close(data);
  code4initUndo(&c4);
}

TEST(Identity, VerifyNamesALossPutInByHand) {
  FixedClock clock;
  const mkcatalog::RandomOptions o = Awkward(3, 120, 6, 10);
  struct Case {
    const char* what;
    const char* table;
    long record;
    const char* field;
    std::variant<int32_t, std::u16string> value;
    const char* named;  // a part of the difference verify must print
  };
  const Case cases[] = {
      {"an album image moved to another album", "albumImagesTable", 1, "albumID", int32_t(6),
       "images, expected"},
      {"a parent changed", "keywordTable", 3, "parent_KID", int32_t(9), "parentKeywordID"},
      {"a stored file-name hash", "imageTable", 5, "fnHash", int32_t(12345), "fnHash"},
      {"a caption", "albumImagesTable", 2, "caption", std::u16string(u"not the caption"), "caption"},
      {"a stored directory's letter case", "pathnameTable", 2, "path", std::u16string(), "path"},
  };
  for (const Case& c : cases) {
    ScratchDir dir("tampered");
    WriteRandomCatalog(dir.path(), o);
    ASSERT_EQ(ConvertDirectory(dir.path()), S_OK);
    ASSERT_EQ(Verify(dir.path()), std::vector<std::string>()) << c.what;
    std::variant<int32_t, std::u16string> value = c.value;
    if (std::string(c.table) == "pathnameTable") {
      std::u16string path = j2cb::ReadNewCatalog(dir.path()).paths[size_t(c.record - 1)].path;
      for (char16_t& ch : path) ch = ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch;
      value = path;
    }
    Tamper(dir.path(), c.table, c.record, c.field, value);
    const std::vector<std::string> differences = Verify(dir.path());
    ASSERT_FALSE(differences.empty()) << c.what;
    EXPECT_TRUE(std::any_of(differences.begin(), differences.end(),
                            [&](const std::string& line) { return line.find(c.named) != std::string::npos; }))
        << c.what << ": " << differences[0];
  }
}

}  // namespace
}  // namespace veld::conversion::testing
