// A catalog constructed on an empty directory: the set of files, the empty error log, the two
// administrative records, and every .dbf header and .cdx checked field by field against the golden
// description in fixtures/fresh_catalog.golden.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "catalog_fixture.h"
#include "cdx_reader.h"

namespace veld::imagedb_test {
namespace {

// Builds a catalog on an empty directory and destroys it in SetUp, so each test inspects only the
// files construction left. The first test groups file names by extension and checks the memo's
// leading bytes. The second reads the two administrative records field by field. The third replays
// fixtures/fresh_catalog.golden: each line's first word (dbf, field, cdx, dirleaf, leaf, dirkey,
// tag) selects which bytes to read, through U16At/U32At for .dbf files and CdxFile for indexes,
// and the count of checked lines must be 176, so a shortened golden file fails.
class FreshCatalog : public CatalogDir {
 protected:
  void SetUp() override {
    CatalogDir::SetUp();
    // reset destroys the catalog before any test body reads its files.
    OpenCatalog().reset();
  }
};

TEST_F(FreshCatalog, HasTwelveTablesTenIndexesOneMemoAndAnEmptyLog) {
  std::map<std::string, std::set<std::string>> byExtension;
  for (const auto& entry : std::filesystem::directory_iterator(dir())) {
    const std::filesystem::path p = entry.path();
    // Stems are collected per extension, so each expected set must match exactly, with no extra or
    // missing names.
    byExtension[p.extension().string()].insert(p.stem().string());
  }
  EXPECT_EQ(byExtension[".dbf"],
            (std::set<std::string>{"administrativeInfo", "pathnameTable", "imageTable", "albumTable",
                                   "albumImagesTable", "keywordTable", "keywordImagesTable", "managedFolderTable",
                                   "EXIFTable", "ROFTable", "ROFImagesTable", "propertiesTable"}));
  std::set<std::string> indexed = byExtension[".dbf"];
  // Every table except these two carries a .cdx.
  indexed.erase("administrativeInfo");
  indexed.erase("managedFolderTable");
  EXPECT_EQ(byExtension[".cdx"], indexed);
  EXPECT_EQ(byExtension[".fpt"], (std::set<std::string>{"imageTable"}));
  EXPECT_EQ(byExtension[".txt"], (std::set<std::string>{"CB_Server_Errors"}));
  // Exactly four extensions, so any other file in the directory fails the test.
  EXPECT_EQ(byExtension.size(), 4u);
  EXPECT_EQ(ReadBytes("CB_Server_Errors.txt"), "");
  const std::string memo = ReadBytes("imageTable.fpt");
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(memo.substr(0, 8), std::string("\0\0\0\1\0\0\2\0", 8));
}

TEST_F(FreshCatalog, AdministrativeRecordsCarryVersionStampAndCounters) {
  const std::string dbf = ReadBytes("administrativeInfo.dbf");
  const uint32_t headerLen = U16At(dbf, 8), recLen = U16At(dbf, 10);
  // The size is exactly header plus two records, with no byte after the last record.
  ASSERT_EQ(dbf.size(), headerLen + 2 * recLen);
  const std::string first = dbf.substr(headerLen, recLen);
  const std::string second = dbf.substr(headerLen + recLen, recLen);
  double version = 0;
  // The version is a raw 8-byte double that follows the one-byte deletion flag.
  std::memcpy(&version, first.data() + 1, 8);
  EXPECT_EQ(version, 2.0);
  // Bytes 9-32 hold a fixed 24-character text and bytes 33-56 are blank.
  EXPECT_EQ(first.substr(9, 24), "Sep 15 2005 14:28:45    ");
  EXPECT_EQ(first.substr(33, 24), std::string(24, ' '));
  const uint32_t counters[] = {1, 1, 1, 0, 1, 1, 0};  // imageID pathID albumID OLN_CD_ID ROFID keywordID vacuum
  // Seven 4-byte counters start at byte 57; for example i = 2 reads bytes 65-68.
  for (size_t i = 0; i < std::size(counters); ++i) EXPECT_EQ(U32At(first, 57 + 4 * i), counters[i]) << i;
  // The second record is 1 + 8 + 48 + 28 = 85 bytes, the same length as the first (1 + 8 + 24 + 24
  // + 28).
  EXPECT_EQ(second, std::string(" ") + std::string(8, '\0') + std::string(48, ' ') + std::string(28, '\0'));
}

// The golden description, line by line: each line names a file and the values it must hold.
TEST_F(FreshCatalog, HeadersAndIndexesMatchTheGoldenDescription) {
  std::ifstream golden(std::string(VELD_IMAGEDB_FIXTURES) + "/fresh_catalog.golden");
  ASSERT_TRUE(golden.good());
  std::map<std::string, CdxFile> cdx;
  // Each .cdx is read and parsed once, the first time a golden line names its table.
  auto index = [&](const std::string& table) -> CdxFile& {
    auto it = cdx.find(table);
    if (it == cdx.end()) it = cdx.emplace(table, CdxFile(ReadBytes(table + ".cdx"))).first;
    return it->second;
  };
  // Counts the dirkey lines seen per table, so the nth such line is compared with the nth
  // directory key.
  std::map<std::string, std::vector<std::string>> dirKeys;
  std::string line;
  int checked = 0;
  while (std::getline(golden, line)) {
    // Blank lines and # comments are skipped and not counted.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string kind, table;
    in >> kind >> table;
    // Every failure below is reported together with the golden line that caused it.
    SCOPED_TRACE(line);
    ++checked;
    if (kind == "dbf") {
      std::string version, flags;
      unsigned codePage, headerLen, recLen, records;
      in >> version >> flags >> codePage >> headerLen >> recLen >> records;
      const std::string dbf = ReadBytes(table + ".dbf");
      ASSERT_GE(dbf.size(), 32u);
      // Version and flags are written in hex in the golden file, while the code page is decimal.
      EXPECT_EQ(uint8_t(dbf[0]), std::stoul(version, nullptr, 16));
      EXPECT_EQ(uint8_t(dbf[28]), std::stoul(flags, nullptr, 16));
      EXPECT_EQ(uint8_t(dbf[29]), codePage);
      EXPECT_EQ(U16At(dbf, 8), headerLen);
      EXPECT_EQ(U16At(dbf, 10), recLen);
      EXPECT_EQ(U32At(dbf, 4), records);
      EXPECT_EQ(dbf.size(), headerLen + records * recLen);
      // The header ends with a 0x0D terminator followed by 263 zero bytes, so the terminator sits
      // 264 bytes before headerLen.
      EXPECT_EQ(dbf[headerLen - 264], '\x0D');
      EXPECT_EQ(dbf.substr(headerLen - 263, 263), std::string(263, '\0'));
      EXPECT_EQ(dbf.substr(12, 16), std::string(16, '\0'));
    } else if (kind == "field") {
      unsigned number, offset, len, dec;
      std::string name, type, flags;
      in >> number >> name >> type >> offset >> len >> dec >> flags;
      // The 32-byte file header comes first, so descriptor number n starts at byte 32 * n.
      const std::string d = ReadBytes(table + ".dbf").substr(32 * number, 32);
      ASSERT_EQ(d.size(), 32u);
      std::string stored = name;
      // Names are stored NUL-padded to 11 bytes.
      stored.resize(11, '\0');
      EXPECT_EQ(d.substr(0, 11), stored);
      EXPECT_EQ(d[11], type[0]);
      EXPECT_EQ(U32At(d, 12), offset);
      EXPECT_EQ(uint8_t(d[16]), len);
      EXPECT_EQ(uint8_t(d[17]), dec);
      EXPECT_EQ(uint8_t(d[18]), std::stoul(flags, nullptr, 16));
      // Bytes 19-31 of each descriptor must be zero.
      EXPECT_EQ(d.substr(19), std::string(13, '\0'));
    } else if (kind == "cdx") {
      unsigned length, root, keyLen;
      std::string type;
      in >> length >> root >> keyLen >> type;
      const CdxFile& f = index(table);
      EXPECT_EQ(f.size(), length);
      // Header(0) is the tag directory's own header, expected to have an empty expression.
      const CdxHeader h = f.Header(0);
      EXPECT_EQ(h.root, root);
      EXPECT_EQ(h.freeList, 0u);
      EXPECT_EQ(h.keyLen, keyLen);
      EXPECT_EQ(h.type, std::stoul(type, nullptr, 16));
      EXPECT_EQ(h.signature, 1u);
      EXPECT_EQ(h.descending, 0u);
      EXPECT_EQ(h.exprLen, 1u);
      EXPECT_EQ(h.filterPos, 1u);
      EXPECT_EQ(h.filterLen, 1u);
      EXPECT_EQ(h.expression, "");
    } else if (kind == "dirleaf" || kind == "leaf") {
      std::string tag;
      if (kind == "leaf") in >> tag;
      unsigned keys, free, recBits, dupBits, trailBits, bytesPerEntry;
      in >> keys >> free >> recBits >> dupBits >> trailBits >> bytesPerEntry;
      const CdxFile& f = index(table);
      // A leaf line checks a tag's root node; a dirleaf line checks the directory's root.
      const uint32_t root = kind == "leaf" ? f.Header(f.TagHeaderOffset(tag)).root : f.Header(0).root;
      const CdxLeaf leaf = f.Leaf(root);
      // Each fresh root must be a single leaf (attribute bit 2, the flag TagEntries tests) with no
      // neighbours on either side.
      EXPECT_EQ(leaf.attributes, 3u);
      EXPECT_EQ(leaf.keys.size(), keys);
      EXPECT_EQ(leaf.left, 0xFFFFFFFFu);
      EXPECT_EQ(leaf.right, 0xFFFFFFFFu);
      EXPECT_EQ(leaf.freeSpace, free);
      EXPECT_EQ(leaf.recBits, recBits);
      EXPECT_EQ(leaf.dupBits, dupBits);
      EXPECT_EQ(leaf.trailBits, trailBits);
      EXPECT_EQ(leaf.bytesPerEntry, bytesPerEntry);
      // Each mask must be the low bits of its width, e.g. recBits 16 gives 0xFFFF.
      EXPECT_EQ(leaf.recMask, (uint64_t(1) << recBits) - 1);
      EXPECT_EQ(leaf.dupMask, (1u << dupBits) - 1);
      EXPECT_EQ(leaf.trailMask, (1u << trailBits) - 1);
    } else if (kind == "dirkey") {
      std::string name;
      unsigned offset;
      in >> name >> offset;
      const CdxFile& f = index(table);
      const CdxLeaf leaf = f.Leaf(f.Header(0).root);
      const size_t i = dirKeys[table].size();
      dirKeys[table].push_back(name);
      ASSERT_LT(i, leaf.keys.size());
      std::string padded = name;
      padded.resize(10, ' ');
      // Directory keys are tag names blank-padded to 10 bytes, and recNo is the tag header's
      // offset.
      EXPECT_EQ(leaf.keys[i].key, padded);
      EXPECT_EQ(leaf.keys[i].recNo, offset);
    } else if (kind == "tag") {
      std::string name, type;
      unsigned at, root, keyLen, descending, exprLen, filterPos, filterLen;
      in >> name >> at >> root >> keyLen >> type >> descending >> exprLen >> filterPos >> filterLen;
      std::string expression;
      // The expression is the rest of the line, so it may contain blanks.
      std::getline(in >> std::ws, expression);
      const CdxFile& f = index(table);
      // The directory's offset for the tag must equal the header position the golden line gives.
      EXPECT_EQ(f.TagHeaderOffset(name), at);
      const CdxHeader h = f.Header(at);
      EXPECT_EQ(h.root, root);
      EXPECT_EQ(h.freeList, 0u);
      EXPECT_EQ(h.keyLen, keyLen);
      EXPECT_EQ(h.type, std::stoul(type, nullptr, 16));
      EXPECT_EQ(h.signature, 1u);
      EXPECT_EQ(h.descending, descending);
      EXPECT_EQ(h.exprPos, 0u);
      EXPECT_EQ(h.exprLen, exprLen);
      EXPECT_EQ(h.filterPos, filterPos);
      EXPECT_EQ(h.filterLen, filterLen);
      EXPECT_EQ(h.expression, expression);
      // Every tag in a fresh catalog carries this filter text.
      EXPECT_EQ(h.filter, ".NOT. DELETED()");
      EXPECT_TRUE(h.zeroBetween) << "bytes 16-493 and the rest of the expression area must be zero";
    } else {
      ADD_FAILURE() << "unknown golden line";
    }
  }
  // 176 counts every non-comment line, so a missing or extra golden line fails the test.
  EXPECT_EQ(checked, 176);
}

}  // namespace
}  // namespace veld::imagedb_test
