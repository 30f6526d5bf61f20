// The Jet reader behind the SourceDatabase contract: opens the file through JetFile, checks the
// database password against the connect string, loads each table once, and serves table and query
// recordsets as cursors over the loaded rows.
#include <algorithm>
#include <map>

#include "conversion/source_catalog/jet_file.h"
#include "conversion/source_catalog/query.h"
#include "conversion/source_catalog/source_catalog.h"
#include "conversion/source_catalog/table_data.h"
#include "platform/codepage.h"

namespace veld::source {
namespace {

// What recordsets share with their database: whether it is still open, and its file name.
struct Session {
  // Prefixes every error message that a recordset of this database throws.
  std::string path;
  // Recordsets hold the Session through a shared_ptr, so they still see this flag after the
  // database drops it. Close sets it to false, after which their next call throws.
  bool open = true;
};

// The PWD value of a connect string such as ";PWD=secret" (keys matched without regard to case);
// empty when there is none.
std::u16string ConnectPassword(const std::string& connect) {
  // The loop runs while begin <= size, so the part after the last ';' is also examined. For
  // ";PWD=secret" the parts are "" and "PWD=secret", giving u"secret". The value is everything
  // after the first '='.
  size_t begin = 0;
  while (begin <= connect.size()) {
    size_t end = connect.find(';', begin);
    if (end == std::string::npos) end = connect.size();
    const std::string part = connect.substr(begin, end - begin);
    const size_t eq = part.find('=');
    if (eq != std::string::npos && NamesEqual(part.substr(0, eq), "PWD")) {
      std::u16string wide;
      // Converts using the default ANSI code page. If that fails, each byte becomes one UTF-16
      // code unit.
      if (!platform::narrowToWide(platform::defaultAnsiCodePage(), part.substr(eq + 1), &wide))
        wide.assign(part.begin() + long(eq) + 1, part.end());
      return wide;
    }
    begin = end + 1;
  }
  return {};
}

// A cursor over a table's rows: in stored order (order == nullptr) or over positions
// [first, last) of one of the table's cached row orders.
class JetRecordset final : public SourceRecordset {
 public:
  // order points into one of the TableData's cached orders. Holding table_ keeps it valid. The
  // cursor covers [first, last) and starts at first.
  JetRecordset(std::shared_ptr<const Session> session, std::shared_ptr<const TableData> table, bool tableType,
               const std::vector<uint32_t>* order, size_t first, size_t last)
      : session_(std::move(session)), table_(std::move(table)), tableType_(tableType), order_(order),
        first_(first), position_(first), last_(last) {}

  bool IsEOF() const override {
    CheckOpen();
    return position_ >= last_;
  }

  // At EOF this throws instead of moving past last_.
  void MoveNext() override {
    CheckOpen();
    if (position_ >= last_) Fail("MoveNext past the last record");
    ++position_;
  }

  int32_t GetRecordCount() const override {
    CheckOpen();
    // This is the size of the window, capped at INT32_MAX.
    return int32_t(std::min<size_t>(last_ - first_, INT32_MAX));
  }

  // Only accepts an index whose key column holds int32 or int16 values, which is what Seek's
  // integer key needs. Query recordsets refuse this call.
  void SetCurrentIndex(const std::string& indexName) override {
    CheckOpen();
    if (!tableType_) Fail("SetCurrentIndex on a query recordset");
    const IndexDef* index = table_->FindIndex(indexName);
    if (index == nullptr) Fail("no index \"" + indexName + "\"");
    if (index->keyColumn < 0) Fail("index \"" + indexName + "\" has no key column");
    const ValueKind kind = table_->columns[size_t(index->keyColumn)].kind;
    if (kind != ValueKind::kInt32 && kind != ValueKind::kInt16)
      Fail("index \"" + indexName + "\" is not on an integer column");
    index_ = index;
  }

  bool Seek(const std::string& comparison, int32_t key) override {
    CheckOpen();
    if (comparison != "=") Fail("Seek with comparison \"" + comparison + "\" (only \"=\" is supported)");
    if (index_ == nullptr) Fail("Seek without a current index");
    // EqualRange gives positions in the table's order on the key column alone (-1 means no second
    // column). If key 7 occupies positions [3,5), then Order(...)[3] is the stored row of the
    // first match. A miss moves to last_, so IsEOF becomes true.
    const auto [first, last] = table_->EqualRange(index_->keyColumn, -1, key);
    if (first == last) {
      position_ = last_;
      return false;
    }
    // Table recordsets walk in stored order: the found row becomes the position in it.
    position_ = table_->Order(index_->keyColumn, -1)[first];
    return true;
  }

  SourceValue GetFieldValue(const std::string& fieldName) const override {
    CheckOpen();
    const int column = table_->FindColumn(fieldName);
    if (column < 0) Fail("no field \"" + fieldName + "\"");
    if (position_ >= last_) Fail("no current record to read \"" + fieldName + "\" from");
    // A table recordset walks stored rows directly, while a query recordset maps its position
    // through its order.
    const size_t row = order_ == nullptr ? position_ : (*order_)[position_];
    return table_->columns[size_t(column)].Value(row);
  }

  // Only marks the recordset closed. Every later call except Close then throws.
  void Close() override { closed_ = true; }

 private:
  void CheckOpen() const {
    if (closed_) Fail("recordset is closed");
    if (!session_->open) Fail("database is closed");
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw SourceCatalogException(session_->path + ": table \"" + table_->name + "\": " + what);
  }

  std::shared_ptr<const Session> session_;
  std::shared_ptr<const TableData> table_;
  bool tableType_;
  const std::vector<uint32_t>* order_;
  size_t first_;
  size_t position_;
  size_t last_;
  const IndexDef* index_ = nullptr;
  bool closed_ = false;
};

class JetDatabase final : public SourceDatabase {
 public:
  ~JetDatabase() override { Close(); }

  // Any earlier file is closed first. An empty stored password skips the check. file_ and a new
  // Session are only set after the password matches.
  void Open(const std::string& path, const std::string& connect) override {
    Close();
    auto file = std::make_unique<JetFile>(path);
    const std::u16string& stored = file->header().password;
    if (!stored.empty() && ConnectPassword(connect) != stored) file->Fail("wrong password");
    file_ = std::move(file);
    session_ = std::make_shared<Session>();
    session_->path = path;
  }

  // Marks the old session closed before releasing it, so recordsets from it fail. Each Open makes
  // a new Session, so those recordsets never come back to life.
  void Close() override {
    if (session_) session_->open = false;
    session_.reset();
    tables_.clear();
    file_.reset();
  }

  std::unique_ptr<SourceRecordset> OpenTable(const std::string& tableName) override {
    auto table = Table(tableName);
    return std::make_unique<JetRecordset>(session_, table, true, nullptr, 0, table->rowCount);
  }

  // ParseQuery supplies the table, the order column and an optional equality filter. With a
  // filter, rows are sorted by the filter column and then the order column, and EqualRange picks
  // the window whose filter value matches. Without one, the whole order is used.
  std::unique_ptr<SourceRecordset> OpenQuery(const std::string& sql) override {
    if (!file_) throw SourceCatalogException("query on a closed database: " + sql);
    QueryShape query;
    if (!ParseQuery(sql, &query)) file_->Fail("unsupported query: " + sql);
    auto table = Table(query.table);
    const int order = Column(*table, query.orderColumn);
    const int filter = query.hasFilter ? Column(*table, query.filterColumn) : -1;
    if (filter >= 0 && table->columns[size_t(filter)].kind == ValueKind::kText)
      file_->Fail("table \"" + table->name + "\": WHERE on the text field \"" + query.filterColumn + "\"");
    // rows refers into the table's cached order, which lives as long as the TableData that the
    // recordset holds.
    const std::vector<uint32_t>& rows = filter >= 0 ? table->Order(filter, order) : table->Order(order, -1);
    auto [first, last] = filter >= 0 ? table->EqualRange(filter, order, query.filterValue)
                                     : std::pair<size_t, size_t>{0, rows.size()};
    return std::make_unique<JetRecordset>(session_, table, false, &rows, first, last);
  }

 private:
  // The cache key is the lower-cased name, so differently cased requests share one load. Each
  // table is loaded at most once per Open.
  std::shared_ptr<const TableData> Table(const std::string& name) {
    if (!file_) throw SourceCatalogException("table \"" + name + "\" requested from a closed database");
    std::string key = name;
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto it = tables_.find(key);
    if (it == tables_.end()) it = tables_.emplace(key, file_->LoadTable(name)).first;
    return it->second;
  }

  int Column(const TableData& table, const std::string& name) const {
    const int column = table.FindColumn(name);
    if (column < 0) file_->Fail("table \"" + table.name + "\": no field \"" + name + "\"");
    return column;
  }

  std::unique_ptr<JetFile> file_;
  std::shared_ptr<Session> session_;
  std::map<std::string, std::shared_ptr<const TableData>> tables_;
};

}  // namespace

std::unique_ptr<SourceDatabase> MakeJetDatabase() { return std::make_unique<JetDatabase>(); }

}  // namespace veld::source
