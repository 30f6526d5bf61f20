// The source catalog as the conversion reads it: a database opened with a connect string, recordsets
// over tables (stored order, seeks on named indexes) and over the two ordered query shapes, and field
// values of fixed widths. Abstract so that the conversion can be tested against an in-memory catalog.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <variant>

namespace veld::source {

// One field value: a 32-bit integer (Long), a 16-bit integer (Integer, Byte, Yes/No as -1/0), a
// double (OLE date, floating point and currency columns), or narrow text in the system's default ANSI
// code page (text and memo columns; other binary columns as raw bytes). A NULL arrives as the zero
// value of the column's width: 0, 0.0 or "".
using SourceValue = std::variant<int32_t, int16_t, double, std::string>;

// Every failure of the source catalog: a missing or unreadable file, a wrong password, a missing
// table, index or field, a query of an unsupported shape, a read with no current record. The message
// names the file and the object concerned.
class SourceCatalogException : public std::exception {
 public:
  explicit SourceCatalogException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A cursor over rows: a table in stored order, or the result of a query in its ORDER BY order.
// Stays valid after its database is closed, but every call then throws.
class SourceRecordset {
 public:
  virtual ~SourceRecordset() = default;
  SourceRecordset() = default;
  SourceRecordset(const SourceRecordset&) = delete;
  SourceRecordset& operator=(const SourceRecordset&) = delete;

  // True when there is no current record (past the last row, an empty result, a failed seek).
  virtual bool IsEOF() const = 0;
  virtual void MoveNext() = 0;
  // The number of rows of the recordset.
  virtual int32_t GetRecordCount() const = 0;
  // Makes the named index current for Seek (table recordsets only); the name is matched without
  // regard to case. Throws when the table has no such index.
  virtual void SetCurrentIndex(const std::string& indexName) = 0;
  // Seeks the first row whose key equals `key` under the current index ("=" is the only comparison).
  // Returns true and makes it current, or false and leaves no current record.
  virtual bool Seek(const std::string& comparison, int32_t key) = 0;
  // The current row's value of the named field, matched without regard to case.
  virtual SourceValue GetFieldValue(const std::string& fieldName) const = 0;
  virtual void Close() = 0;
};

// An open source catalog file.
class SourceDatabase {
 public:
  virtual ~SourceDatabase() = default;
  SourceDatabase() = default;
  SourceDatabase(const SourceDatabase&) = delete;
  SourceDatabase& operator=(const SourceDatabase&) = delete;

  // Opens the file read-only. `connect` is a connect string such as ";PWD=secret": a database with a
  // password opens only when PWD equals it exactly; one without a password opens with any string.
  virtual void Open(const std::string& path, const std::string& connect) = 0;
  // Closes the file; every recordset opened from it is closed too. Harmless when not open.
  virtual void Close() = 0;
  // A table-type recordset on the named table, standing on its first stored row.
  virtual std::unique_ptr<SourceRecordset> OpenTable(const std::string& tableName) = 0;
  // A recordset on "SELECT * FROM t ORDER BY c" or "SELECT * FROM t WHERE c = n ORDER BY c2";
  // any other statement is refused.
  virtual std::unique_ptr<SourceRecordset> OpenQuery(const std::string& sql) = 0;
};

// The reader of Jet 3 and Jet 4 files.
std::unique_ptr<SourceDatabase> MakeJetDatabase();

}  // namespace veld::source
