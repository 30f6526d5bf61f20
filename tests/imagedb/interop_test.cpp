// Files of a catalog built through the record operations, read back by independent readers:
// dbfread (tables and memo text) and XBase::Index (tags), each skipped when not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "catalog_fixture.h"
#include "imagedb/catalog_check.h"
#include "imagedb/tables.h"

namespace veld::imagedb_test {
namespace {

// Builds a small catalog through the record operations and hands its files to external readers run
// through popen. A Python script prints table rows, read with dbfread. A Perl script prints tag
// entries, read with XBase::Index. Each test is skipped when its module cannot be loaded. Build
// must run inside each test after the skip check; Tables and Tags then run the readers once each
// and split their output into lines. The dbfread test looks for expected parts in each table's
// lines. The XBase test compares each (table, tag) list and finally runs CheckCatalog on the
// directory, reporting each problem as a failure.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // If the reader cannot start, the output is empty, so the expectations fail instead of the test
  // crashing.
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A nonzero exit status is marked in the output so the failing reader is visible in the
  // messages.
  if (pclose(p) != 0) out += "\n<reader failed>";
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::string kFixtures = VELD_IMAGEDB_FIXTURES;

class Interop : public CatalogDir {
 protected:
  // A small catalog touching every operation that writes.
  void Build() {
    auto db = OpenCatalog();
    db->AddManagedFolder(2, u"C:\\Photos");
    VELD_IDB::ImageRecord r;
    r.path = u"C:\\Photos\\a.jpg";
    r.Date = 38000.5;
    r.width = 640;
    db->AddImage(r);
    // Resets every field, so the second image does not inherit the first one's width or date.
    r = {};
    // The file name is 32 units up to "than", so the expected dbfread output shows FILENAME cut
    // there and the rest in EXTNAME.
    r.path = u"C:\\Photos\\Sub\\" + W("Ünïcödé-name-that-is-longer-than-32-units.jpg");
    r.geoText = W("Zürich, Schweiz");
    r.Date = 37000.25;
    db->AddImage(r);
    VELD_IDB::AlbumRecord a;
    a.title = W("Ferien");
    a.descript = u"summer";
    db->AddAlbum(a);
    // Album order follows insertion: image 2 gets order 1 and image 1 gets order 2.
    db->AddAlbumImage(1, 2);
    db->AddAlbumImage(1, 1);
    db->SetAlbumImageCaption(1, 1, u"first");
    VELD_IDB::KeywordRecord k;
    k.title = u"Sky";
    db->AddKeyword(k);
    db->AddKeywordImage(1, 2);
    db->AddEXIF(2, 37000.25, 5, 6, u"Maker", u"M1");
  }
  // Every line that dbfread prints for the tables, each starting with its table's name.
  std::vector<std::string> Tables(const std::string& names) {
    // The directory is single-quoted for the shell, and stderr is merged so reader errors show up
    // among the lines.
    return Lines(RunCommand("/usr/bin/python3 " + kFixtures + "/read_catalog.py '" + dir() + "' " + names + " 2>&1"));
  }
  // The entries of each (table, tag) as XBase::Index lists them, read in one run of the reader.
  std::map<std::string, std::vector<std::string>> Tags(const std::vector<std::pair<std::string, std::string>>& tags) {
    std::string command = "perl " + kFixtures + "/read_tag.pl";
    // All tags go into one command line, so the Perl reader starts only once.
    for (const auto& [table, tag] : tags) command += " '" + File(table + ".cdx") + "' " + tag;
    std::map<std::string, std::vector<std::string>> entries;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : Lines(RunCommand(command))) {
      // A line "= /tmp/x/albumTable.cdx A_O_IDX" starts a new list keyed "albumTable A_O_IDX": the
      // file name runs to the last blank, and the stem drops the directory and the four-character
      // ".cdx".
      if (line.rfind("= ", 0) == 0) {
        const std::string file = line.substr(2, line.rfind(' ') - 2);
        const std::string stem = file.substr(file.rfind('/') + 1, file.size() - file.rfind('/') - 5);
        current = &entries[stem + " " + line.substr(line.rfind(' ') + 1)];
      } else if (current != nullptr) {
        current->push_back(line);
      }
    }
    return entries;
  }
  // Two lowercase hex digits per byte, so 11 key bytes become 22 characters.
  static std::string Hex(const std::string& s) {
    std::string h;
    char b[3];
    for (unsigned char c : s) {
      std::snprintf(b, sizeof b, "%02x", c);
      h += b;
    }
    return h;
  }
};

TEST_F(Interop, DbfreadReadsEveryTableAndTheMemoText) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0) GTEST_SKIP() << "dbfread missing";
  Build();
  // Each part must occur in some line of its own table. The administrative counters hold the next
  // IDs, so two images give IMAGEID=3 and one album gives ALBUMID=2.
  struct Case {
    const char* table;
    std::vector<std::string> contains;
  } cases[] = {
      {"imageTable",
       {"IMAGEID=1\tFILENAME=a.jpg\tEXTNAME=\t", "\tPATHID=1\t", "\tDATE=38000.5\t", "\tWIDTH=640\t",
        "IMAGEID=2\tFILENAME=Ünïcödé-name-that-is-longer-than\tEXTNAME=-32-units.jpg\t",
        "\tGEOTEXT=Zürich, Schweiz\t", "\tARCHIVED=0\t"}},
      {"pathnameTable", {"PATHID=1\tPATHHASH=", "\tPATH=C:\\Photos\\\tD_ACCESS=0", "PATHID=2\t",
                         "\tPATH=C:\\Photos\\Sub\\\t"}},
      {"managedFolderTable", {"USAGE=2\tPATHID=1"}},
      {"albumTable", {"ALBUMID=1\tTITLE=Ferien\t", "\tDESCRIPT=summer\t"}},
      {"albumImagesTable",
       {"ALBUMID=1\tIMAGEID=2\tALBUMORDER=1\tCAPTION=", "ALBUMID=1\tIMAGEID=1\tALBUMORDER=2\tCAPTION=first"}},
      {"keywordTable", {"KEYWORDID=1\tTITLE=Sky\tTITLEHASH=23081\t"}},
      {"keywordImagesTable", {"KEYWORDID=1\tIMAGEID=2"}},
      {"EXIFTable", {"IMAGEID=2\tDATE=37000.25\tLATITUDE=5\tLONGITUDE=6\tMAKE=Maker\tMODEL=M1"}},
      {"administrativeInfo", {"VERSION=2.0\tIDB_TS=Sep 15 2005 14:28:45\tIM_TS=\tIMAGEID=3\tPATHID=3\tALBUMID=2\t"
                              "OLN_CD_ID=0\tROFID=1\tKEYWORDID=2\tVACUUM=0"}},
      {"ROFTable", {"ROFTable\t#ROFID\tDATE\tDESCRIPT"}},
      {"ROFImagesTable", {"ROFImagesTable\t#ROFID\tIMAGEID"}},
      {"propertiesTable", {"propertiesTable\t#IMAGEID\tTYPE\tCOUNTER\tDATA\tNEXT"}},
  };
  std::string names;
  for (const Case& c : cases) names += std::string(" ") + c.table;
  const std::vector<std::string> lines = Tables(names);
  for (const Case& c : cases) {
    for (const std::string& part : c.contains) {
      bool found = false;
      for (const std::string& line : lines)
        found = found || (line.rfind(std::string(c.table) + "\t", 0) == 0 && line.find(part) != std::string::npos);
      EXPECT_TRUE(found) << c.table << ": " << part;
    }
  }
}

TEST_F(Interop, XBaseIndexReadsTheTags) {
  if (std::system("perl -MXBase::Index -e 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "XBase::Index missing";
  Build();
  auto tags = Tags({{"albumImagesTable", "A_O_IDX"}, {"albumImagesTable", "A_I_IDX"},
                    {"keywordImagesTable", "K_I_IDX"}, {"imageTable", "LOC_IDX"}, {"imageTable", "IID_IDX"},
                    {"imageTable", "DATE_IDX"}, {"imageTable", "PID_IDX"}, {"pathnameTable", "PN_IDX"},
                    {"albumTable", "AID_IDX"}, {"EXIFTable", "IID_IDX"}, {"ROFImagesTable", "R_I_IDX"}});
  // Character keys in full; binary keys by their record order.
  EXPECT_EQ(tags["albumImagesTable A_O_IDX"],
            (std::vector<std::string>{Hex("          1          1") + "\t1", Hex("          1          2") + "\t2"}));
  // Same keys as A_O_IDX, but the records swap: this tag orders by image, so record 2 (image 1)
  // comes first.
  EXPECT_EQ(tags["albumImagesTable A_I_IDX"],
            (std::vector<std::string>{Hex("          1          1") + "\t2", Hex("          1          2") + "\t1"}));
  EXPECT_EQ(tags["keywordImagesTable K_I_IDX"], (std::vector<std::string>{Hex("          1          2") + "\t1"}));
  const std::vector<std::string>& loc = tags["imageTable LOC_IDX"];
  ASSERT_EQ(loc.size(), 2u);
  // Only the first 11 key bytes are compared, in their hex form.
  EXPECT_EQ(loc[0].substr(0, 22), Hex("          1"));
  EXPECT_EQ(loc[1].substr(0, 22), Hex("          2"));
  auto recNos = [](const std::vector<std::string>& lines) {
    std::vector<std::string> r;
    for (const std::string& l : lines) r.push_back(l.substr(l.find('\t') + 1));
    return r;
  };
  EXPECT_EQ(recNos(tags["imageTable IID_IDX"]), (std::vector<std::string>{"1", "2"}));
  // Record 2 comes first because its date (37000.25) is earlier than record 1's (38000.5).
  EXPECT_EQ(recNos(tags["imageTable DATE_IDX"]), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(recNos(tags["imageTable PID_IDX"]), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(recNos(tags["pathnameTable PN_IDX"]), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(recNos(tags["albumTable AID_IDX"]), (std::vector<std::string>{"1"}));
  EXPECT_EQ(recNos(tags["EXIFTable IID_IDX"]), (std::vector<std::string>{"1"}));
  EXPECT_TRUE(tags["ROFImagesTable R_I_IDX"].empty());
  // All 11 names were looked up above, so a size of 11 shows the reader printed no other tag.
  EXPECT_EQ(tags.size(), 11u);
  const VELD_DB::CatalogCheck check = VELD_DB::CheckCatalog(dir());
  for (const std::string& problem : check.problems) ADD_FAILURE() << problem;
}

}  // namespace
}  // namespace veld::imagedb_test
