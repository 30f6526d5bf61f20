// The catalog generator's file writer: streams every table's rows into data pages, builds its
// indexes and maps, then writes the system catalog, the definitions, page 1 and the header.
#include "tools/veld-mkcatalog/jet_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "conversion/source_catalog/jet_header.h"
#include "tools/veld-mkcatalog/jet_index_writer.h"
#include "tools/veld-mkcatalog/jet_pages.h"
#include "tools/veld-mkcatalog/jet_rows_writer.h"
#include "tools/veld-mkcatalog/jet_tdef.h"

namespace veld::mkcatalog {
namespace {

// The catalog's definition page is fixed at 2, the third of the pages Write reserves before any
// table. The catalog's own row in WriteCatalog uses the same number as its id, just as every other
// table's row id is its definition page.
constexpr uint32_t kCatalogDefinitionPage = 2;
constexpr size_t kMapsPerPage = 57;
// Equals the id of the "Tables" row that WriteCatalog adds, so every table row, the catalog's
// included, is a child of that row.
constexpr int32_t kTablesContainer = 0x0F000001;
constexpr int32_t kSystemFlags = INT32_MIN;

// The system catalog's columns, as the readers expect them.
TableSchema CatalogSchema() {
  using T = ColumnType;
  // WriteCatalog's add fills cells by position (0 Id, 1 ParentId, 2 Name, 3 Type, 4 and 5 the
  // dates, 7 Flags, 14 LvProp). Reordering or inserting columns here shifts those positions.
  return {"MSysObjects",
          {{"Id", T::kLong}, {"ParentId", T::kLong}, {"Name", T::kText}, {"Type", T::kInteger},
           {"DateCreate", T::kDateTime}, {"DateUpdate", T::kDateTime}, {"Owner", T::kBinary},
           {"Flags", T::kLong}, {"Database", T::kMemo}, {"Connect", T::kMemo}, {"ForeignName", T::kText},
           {"RmtInfoShort", T::kBinary}, {"RmtInfoLong", T::kOle}, {"Lv", T::kOle}, {"LvProp", T::kOle},
           {"LvModule", T::kOle}, {"LvExtra", T::kOle}},
          {},
          true};
}

// Each byte becomes one UTF-16 unit, so a name keeps its meaning only when it is ASCII.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// What is known of a table once its pages are written, before its maps are placed.
struct TablePages {
  // Points into the source's table list or at catalogSchema_, both of which outlive the Writer's
  // use of it.
  const TableSchema* schema = nullptr;
  uint32_t definitionPage = 0;
  uint32_t rows = 0;
  std::vector<uint32_t> dataPages;
  std::vector<WrittenIndex> indexes;
  // One page list per Memo/OLE column, in column order. PlaceMaps gives each list an owned map and
  // an empty free map.
  std::vector<std::vector<uint32_t>> longValuePages;  // per memo/OLE column
};

// Write drives the steps in a fixed order: tables, then the catalog that lists them, then maps
// once every page exists, then the global map and the header.
class Writer {
 public:
  Writer(const std::string& path, const WriteOptions& options) : file_(path), options_(options) {}

  void Write(const CatalogSource& source) {
    // Reserving three pages before any table allocates puts the header at page 0, the global map
    // at page 1 and the catalog definition at kCatalogDefinitionPage.
    for (int i = 0; i < 3; ++i) file_.Allocate();  // header, global map, catalog definition
    const auto& tables = source.Tables();
    // Leaves room for every source table plus the catalog's own entry, which WriteCatalog appends
    // last.
    tables_.reserve(tables.size() + 1);
    for (size_t t = 0; t < tables.size(); ++t) WriteTable(source, t);
    // Must follow all tables, because each catalog row needs that table's definition page.
    WriteCatalog();
    // Runs after every data, long-value and index page has been allocated, because the usage maps
    // list those pages.
    PlaceMaps();
    // Comes after the last allocation, since it marks free every page at or past PageCount.
    WriteGlobalMap();
    WriteHeader();
    file_.Close();
  }

 private:
  void WriteTable(const CatalogSource& source, size_t t) {
    const TableSchema& schema = source.Tables()[t];
    Row row;
    // One Row buffer is reused, so the reference returned here is only valid until the next call.
    // A row whose cell count differs from the schema is rejected before encoding.
    WriteRows(schema, source.RowCount(t), [&](size_t i) -> const Row& {
      row.clear();
      source.GetRow(t, i, &row);
      if (row.size() != schema.columns.size())
        throw std::runtime_error("table " + schema.name + ": row " + std::to_string(i) + " has the wrong number of cells");
      return row;
    });
  }

  template <typename RowAt>
  void WriteRows(const TableSchema& schema, size_t count, RowAt rowAt, uint32_t definitionPage = 0) {
    TablePages& pages = tables_.emplace_back();
    pages.schema = &schema;
    // Allocating the definition page first puts it before the table's own data pages. The catalog
    // instead passes its reserved page 2.
    pages.definitionPage = definitionPage != 0 ? definitionPage : file_.Allocate();
    const std::vector<ColumnLayout> layout = LayoutColumns(schema);
    DataPageBuilder data(&file_, pages.definitionPage);
    std::vector<DataPageBuilder> longValues;
    // Maps a column position to its long-value builder, or -1 for columns that are not Memo or
    // OLE. Each Memo/OLE column gets its own builder.
    std::vector<int> longValueOf(schema.columns.size(), -1);
    for (size_t c = 0; c < schema.columns.size(); ++c) {
      if (schema.columns[c].type != ColumnType::kMemo && schema.columns[c].type != ColumnType::kOle) continue;
      longValueOf[c] = int(longValues.size());
      longValues.emplace_back(&file_, kLvalOwner);
    }
    // EncodeRow calls this with a column position. The callback hands the bytes to that column's
    // own builder and returns the builder's result.
    const LongValueStore store = [&](size_t column, const std::vector<uint8_t>& bytes) {
      return longValues[size_t(longValueOf[column])].Add(bytes);
    };
    // One entry list per index, filled in row order, with room reserved for every row.
    std::vector<std::vector<IndexEntry>> entries(schema.indexes.size());
    for (auto& e : entries) e.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const Row& row = rowAt(i);
      // The value Add returns is the row's location, which every index entry for this row records.
      const uint32_t pointer = data.Add(EncodeRow(schema, layout, row, store));
      for (size_t k = 0; k < schema.indexes.size(); ++k) {
        const Cell& cell = row[schema.indexes[k].column];
        IndexEntry e;
        e.row = pointer;
        // Only integer cells give a key, narrowed to 32 bits. Any other cell, NULL included,
        // leaves IndexEntry's default key.
        if (const auto* v = std::get_if<int64_t>(&cell)) e.key = int32_t(*v);
        entries[k].push_back(e);
      }
    }
    // Flushing writes the last partly filled page, so pages() then lists every data page.
    data.Flush();
    for (auto& lv : longValues) {
      lv.Flush();
      pages.longValuePages.push_back(lv.pages());
    }
    pages.rows = uint32_t(count);
    pages.dataPages = data.pages();
    // Index pages are written after all data and long-value pages of this table, one WriteIndex
    // call per index.
    for (auto& e : entries) pages.indexes.push_back(WriteIndex(&file_, pages.definitionPage, std::move(e)));
  }

  void WriteCatalog() {
    catalogSchema_ = CatalogSchema();
    std::vector<Row> rows;
    const double date = options_.creationDate;
    // Both date columns get the creation date. Cells not set here, such as Owner at position 6,
    // keep their default value.
    auto add = [&](int64_t id, int64_t parent, const std::string& name, int64_t type, int64_t flags, bool props) {
      Row r(catalogSchema_.columns.size());
      r[0] = id;
      r[1] = parent;
      r[2] = Wide(name);
      r[3] = type;
      r[4] = date;
      r[5] = date;
      r[7] = flags;
      // An empty property block ("MR2" and a zero byte) keeps property readers quiet.
      if (props) r[14] = std::string("MR2\0", 4);
      rows.push_back(r);
    };
    // Three container rows under a common parent. Their flags are the system value and they carry
    // no property block.
    add(0x0F000001, 0x0F000000, "Tables", 3, kSystemFlags, false);
    add(0x0F000002, 0x0F000000, "Databases", 3, kSystemFlags, false);
    add(0x0F000003, 0x0F000000, "Relationships", 3, kSystemFlags, false);
    add(kCatalogDefinitionPage, kTablesContainer, "MSysObjects", 1, kSystemFlags, true);
    // User tables get flags 0. Their id is the definition page that WriteRows reserved for them.
    for (const TablePages& t : tables_) add(t.definitionPage, kTablesContainer, t.schema->name, 1, 0, true);
    // The catalog goes through the same WriteRows, which appends its TablePages last. PlaceMaps
    // then writes its definition to page 2 like any other.
    WriteRows(catalogSchema_, rows.size(), [&](size_t i) -> const Row& { return rows[i]; },
              kCatalogDefinitionPage);
  }

  // Places every usage map in map pages, then writes the map pages and all definitions.
  void PlaceMaps() {
    // Each map row's position in this list is its number. Per table the order is owned map, free
    // map, each index's map, then an owned and free pair per long-value column.
    std::vector<std::vector<uint8_t>> maps;
    auto addMap = [&](const std::vector<uint32_t>& pages) {
      maps.push_back(UsageMapRow(&file_, pages));
      return uint32_t(maps.size() - 1);
    };
    std::vector<TableLayoutInfo> infos;
    for (const TablePages& t : tables_) {
      TableLayoutInfo info;
      info.rows = t.rows;
      info.ownedMap = addMap(t.dataPages);
      info.freeMap = addMap({});
      for (const WrittenIndex& w : t.indexes) info.indexes.push_back({addMap(w.pages), w.root, w.entries, w.distinctKeys});
      for (const auto& lv : t.longValuePages) info.longValueMaps.emplace_back(addMap(lv), addMap({}));
      infos.push_back(info);
    }
    std::vector<uint32_t> mapPages;
    // Allocates the ceiling of maps/57 pages. For example, 120 maps take 3 map pages.
    for (size_t i = 0; i < maps.size(); i += kMapsPerPage) mapPages.push_back(file_.Allocate());
    // Turns a map number into its page shifted left by 8, plus the row within that page. Map 60
    // sits on the second map page at row 3; if that page is 40, the pointer is 40<<8|3 = 10243.
    auto pointer = [&](uint32_t map) { return mapPages[map / kMapsPerPage] << 8 | (map % kMapsPerPage); };
    for (size_t p = 0; p < mapPages.size(); ++p) {
      const auto first = maps.begin() + long(p * kMapsPerPage);
      const auto last = maps.begin() + long(std::min(maps.size(), (p + 1) * kMapsPerPage));
      WriteDataPage(&file_, mapPages[p], 0, std::vector<std::vector<uint8_t>>(first, last));
    }
    for (size_t t = 0; t < tables_.size(); ++t) {
      TableLayoutInfo& info = infos[t];
      info.ownedMap = pointer(info.ownedMap);
      info.freeMap = pointer(info.freeMap);
      for (auto& index : info.indexes) index.map = pointer(index.map);
      for (auto& [owned, free] : info.longValueMaps) {
        owned = pointer(owned);
        free = pointer(free);
      }
      // Definitions are written only now, because they hold map pointers that exist only after the
      // map pages are allocated.
      file_.Write(tables_[t].definitionPage, TableDefinitionPage(*tables_[t].schema, info).data());
    }
  }

  void WriteGlobalMap() {
    // Page 1: row 0 the global map (a set bit marks a free page), row 1 an empty map.
    std::vector<uint8_t> global(kMapRowSize, 0);
    // Bytes from offset 5 hold one bit per page below 512. With 30 pages written, pages 30 to 511
    // are marked free; page 30 sets bit 6 of byte 8.
    for (uint32_t p = file_.PageCount(); p < 512; ++p) global[5 + p / 8] |= uint8_t(1u << (p % 8));
    WriteDataPage(&file_, 1, 1, {global, std::vector<uint8_t>(kMapRowSize, 0)});
  }

  void WriteHeader() {
    source::jet::JetHeader header;
    // Windows code page 1252.
    header.codePage = 1252;
    header.creationDate = options_.creationDate;
    header.password = options_.password;
    std::vector<uint8_t> page(kPageSize, 0);
    source::jet::WriteJet4Header(header, page.data());
    file_.Write(0, page.data());
  }

  PageFile file_;
  WriteOptions options_;
  std::vector<TablePages> tables_;
  TableSchema catalogSchema_;
};

}  // namespace

void WriteJetDatabase(const std::string& path, const CatalogSource& source, const WriteOptions& options) {
  // Checked before the Writer opens anything, so a password that is too long leaves no file
  // behind. Length counts UTF-16 units.
  if (options.password.size() > source::jet::kMaxPasswordChars)
    throw std::runtime_error("the password is longer than 20 characters");
  Writer(path, options).Write(source);
}

}  // namespace veld::mkcatalog
