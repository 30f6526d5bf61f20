// Opening a Jet file: the system catalog (the table defined on page 2) is read like any table and
// its table entries kept; tables are loaded by name from their definition page.
#include "conversion/source_catalog/jet_file.h"

#include "conversion/source_catalog/jet_rows.h"
#include "conversion/source_catalog/source_catalog.h"
#include "platform/codepage.h"

namespace veld::source {
namespace {

// Catalog rows: Type & 0x7F = 1 for a table, whose definition page is Id & 0xFFFFFF.
constexpr int16_t kTableObject = 1;
constexpr int16_t kObjectTypeMask = 0x7F;
constexpr int32_t kPageMask = 0x00FFFFFF;

}  // namespace

JetFile::JetFile(std::string path) : pages_(std::move(path)) {
  std::shared_ptr<TableData> catalog;
  try {
    catalog = Load(jet::kCatalogPage, "MSysObjects", platform::kCodePageUtf8);
  } catch (const SourceCatalogException& e) {
    throw SourceCatalogException(std::string(e.what()) + " (system catalog)");
  }
  const int id = catalog->FindColumn("Id"), name = catalog->FindColumn("Name"),
            type = catalog->FindColumn("Type");
  if (id < 0 || name < 0 || type < 0 || catalog->columns[size_t(id)].kind != ValueKind::kInt32 ||
      catalog->columns[size_t(type)].kind != ValueKind::kInt16 ||
      catalog->columns[size_t(name)].kind != ValueKind::kText)
    Fail("damaged system catalog: page 2 lacks the columns Id, Name and Type");
  for (size_t row = 0; row < catalog->rowCount; ++row) {
    if ((catalog->columns[size_t(type)].i16[row] & kObjectTypeMask) != kTableObject) continue;
    const uint32_t page = uint32_t(catalog->columns[size_t(id)].i32[row] & kPageMask);
    tables_.push_back({std::string(catalog->columns[size_t(name)].Text(row)), page});
  }
}

std::shared_ptr<TableData> JetFile::Load(uint32_t definitionPage, const std::string& name,
                                         int ansiCodePage) const {
  const jet::TableDefinition def = jet::ReadDefinition(pages_, definitionPage);
  auto table = std::make_shared<TableData>();
  table->name = name;
  for (const jet::ColumnDefinition& c : def.columns) {
    ColumnData& column = table->columns.emplace_back();
    column.name = c.name;
    column.kind = jet::KindOf(c.type);
    column.jetType = c.type;
  }
  for (const jet::IndexDefinition& index : def.indexes) {
    IndexDef& out = table->indexes.emplace_back();
    out.name = index.name;
    for (size_t i = 0; i < def.columns.size(); ++i)
      if (int(def.columns[i].number) == index.firstColumn) out.keyColumn = int(i);
  }
  jet::LoadRows(pages_, def, ansiCodePage, table.get());
  for (ColumnData& column : table->columns) column.text.shrink_to_fit();
  return table;
}

const JetFile::CatalogEntry& JetFile::Find(const std::string& tableName) const {
  for (const CatalogEntry& entry : tables_)
    if (NamesEqual(entry.name, tableName)) return entry;
  Fail("no table \"" + tableName + "\"");
}

std::vector<std::string> JetFile::TableNames() const {
  std::vector<std::string> names;
  for (const CatalogEntry& entry : tables_) names.push_back(entry.name);
  return names;
}

uint32_t JetFile::DefinitionPage(const std::string& tableName) const {
  return Find(tableName).definitionPage;
}

std::shared_ptr<TableData> JetFile::LoadTable(const std::string& tableName) const {
  const CatalogEntry& entry = Find(tableName);
  try {
    return Load(entry.definitionPage, entry.name, platform::defaultAnsiCodePage());
  } catch (const SourceCatalogException& e) {
    // Name the table after the file: "<path>: table "T": page N: cause".
    const std::string message = e.what(), prefix = path() + ": ";
    const std::string rest =
        message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
    Fail("table \"" + entry.name + "\": " + rest);
  }
}

}  // namespace veld::source
