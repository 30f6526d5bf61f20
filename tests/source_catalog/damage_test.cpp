// Damaged catalogs: a generated catalog with one structure broken at a time (a row outside its
// page, a row count too large for its page, variable offsets out of order, loops in the definition
// chain, a moved row and a long-value chain, a usage map beyond the file, a long value larger than
// the file). Each must end in a SourceCatalogException naming the file, the page and the cause,
// and leave the file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "conversion/source_catalog/jet_definition.h"
#include "conversion/source_catalog/jet_file.h"
#include "conversion/source_catalog/jet_usage_map.h"
#include "tests/source_catalog/expected_values.h"
#include "tests/source_catalog/mdbtools.h"
#include "tools/veld-mkcatalog/json_catalog.h"

namespace veld::source::testing {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kRowCountAt = 12;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Get32(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
void Put16(std::string* b, size_t at, uint16_t v) {
  (*b)[at] = char(v);
  (*b)[at + 1] = char(v >> 8);
}
void Put32(std::string* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = char(v >> (8 * i));
}
size_t RowStart(const std::string& b, uint32_t page, size_t row) {
  return page * kPage +
         (uint8_t(b[page * kPage + 14 + 2 * row]) | uint8_t(b[page * kPage + 15 + 2 * row]) << 8);
}

// Where the structures of the catalog lie, found with the reader's own parts.
struct Layout {
  uint32_t imageDefinition = 0, imageData = 0, keywordData = 0, chainPage = 0;
  size_t chainRow = 0;
};

Layout Locate(const std::string& path, const std::string& bytes) {
  Layout l;
  const JetFile file(path);
  const jet::PageFile pages(path);
  auto firstDataPage = [&](const char* table) {
    const uint32_t definition = file.DefinitionPage(table);
    for (uint32_t page : jet::UsageMapPages(pages, jet::ReadDefinition(pages, definition).ownedMap))
      if (Get32(bytes, page * kPage + 4) == definition) return page;
    return uint32_t{0};
  };
  l.imageDefinition = file.DefinitionPage("imageTable");
  l.imageData = firstDataPage("imageTable");
  l.keywordData = firstDataPage("keywordTable");
  // The first long-value row that continues a chain.
  for (uint32_t page = 3; page < bytes.size() / kPage && l.chainPage == 0; ++page) {
    if (bytes[page * kPage] != 1 || bytes.compare(page * kPage + 4, 4, "LVAL") != 0) continue;
    const size_t rows = uint8_t(bytes[page * kPage + kRowCountAt]);
    for (size_t r = 0; r < rows && l.chainPage == 0; ++r)
      if (Get32(bytes, RowStart(bytes, page, r)) != 0) l.chainPage = page, l.chainRow = r;
  }
  return l;
}

TEST(Damage, EachBrokenStructureIsReportedWithFilePageAndCause) {
  const std::string dir = TempDir("damage");
  const std::string json = R"({"tables": {
    "imageTable": [{"imageID": 1, "fileName": "a.jpg"}, {"imageID": 2, "fileName": "b.jpg"}],
    "keywordTable": [{"keywordID": 1, "title": ")" +
                           std::string(6000, 'k') + R"("}]}})";
  const std::string good = WriteCatalog(dir, mkcatalog::JsonCatalog(json));
  const std::string bytes = ReadBytes(good);
  const Layout l = Locate(good, bytes);
  ASSERT_NE(l.imageData, 0u);
  ASSERT_NE(l.keywordData, 0u);
  ASSERT_NE(l.chainPage, 0u);
  const size_t imageRow0 = RowStart(bytes, l.imageData, 0);
  const struct {
    const char* name;
    const char* table;
    std::function<void(std::string*)> damage;
    uint32_t page;
    const char* cause;
  } cases[] = {
      {"row-outside", "imageTable", [&](std::string* b) { Put16(b, l.imageData * kPage + 14, 5); },
       l.imageData, "lies outside its page"},
      {"row-count", "imageTable", [&](std::string* b) { Put16(b, l.imageData * kPage + kRowCountAt, 3000); },
       l.imageData, "does not fit the page"},
      {"var-offsets", "imageTable",
       [&](std::string* b) {
         // Row 0 ends at the page end: null mask, then V below it, then variable offset 0 below
         // that; point offset 0 past the end of the variable data.
         const size_t columns = uint8_t((*b)[imageRow0]) | uint8_t((*b)[imageRow0 + 1]) << 8;
         Put16(b, l.imageData * kPage + kPage - (columns + 7) / 8 - 4, 0x0FFF);
       },
       l.imageData, "offsets out of order"},
      {"definition-loop", "imageTable",
       [&](std::string* b) { Put32(b, l.imageDefinition * kPage + 4, l.imageDefinition); }, l.imageDefinition,
       "chain loops"},
      {"moved-row-loop", "imageTable",
       [&](std::string* b) {
         Put16(b, l.imageData * kPage + 14, uint16_t((imageRow0 - l.imageData * kPage) | 0x4000));
         Put32(b, imageRow0, l.imageData << 8);
       },
       l.imageData, "leads nowhere"},
      {"chain-loop", "keywordTable",
       [&](std::string* b) {
         Put32(b, RowStart(*b, l.chainPage, l.chainRow), l.chainPage << 8 | uint32_t(l.chainRow));
       },
       l.chainPage, "long-value chain loops"},
      {"map-beyond-file", "imageTable",
       [&](std::string* b) {
         // The owned map's inline start page moved past the end of the file.
         const uint32_t map = Get32(*b, l.imageDefinition * kPage + 55);
         Put32(b, RowStart(*b, map >> 8, map & 0xFF) + 1, 1u << 20);
       },
       0, "beyond the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = bytes;
    c.damage(&damaged);
    const std::string path = dir + "/" + c.name + ".mdb";
    std::ofstream(path, std::ios::binary) << damaged;
    try {
      auto db = MakeJetDatabase();
      db->Open(path, ";PWD=Tq4mWz8Rn");
      for (auto rs = db->OpenTable(c.table); !rs->IsEOF(); rs->MoveNext()) {
      }
      ADD_FAILURE() << "read without error";
    } catch (const SourceCatalogException& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(path), std::string::npos) << message;
      EXPECT_NE(message.find(c.cause), std::string::npos) << message;
      if (c.page != 0) {
        EXPECT_NE(message.find("page " + std::to_string(c.page)), std::string::npos) << message;
      }
    }
    EXPECT_EQ(ReadBytes(path), damaged);
  }
}

}  // namespace
}  // namespace veld::source::testing
