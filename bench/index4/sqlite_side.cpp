// SQLite's side of the index benchmark.
#include "bench/index4/sqlite_side.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "bench/index4/bench_rows.h"
#include "bench/index4/engine_side.h"

namespace {

// Unlike the engine's tags, these have no deletion filter. LOC_IDX is a two-column integer key,
// where the engine's tag is the concatenated text.
const char* const kIndexes[] = {
    "CREATE UNIQUE INDEX IID_IDX ON imageTable(imageID)",
    "CREATE INDEX DATE_IDX ON imageTable(Date)",
    "CREATE INDEX DDATE_IDX ON imageTable(Date DESC)",
    "CREATE INDEX PID_IDX ON imageTable(pathID)",
    "CREATE INDEX LOC_IDX ON imageTable(pathID, fnHash)",
};

sqlite3* openDb(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) benchDie("sqlite open failed");
  // No journal, no syncs, a large cache, and the file lock kept for the whole connection (no lock
  // and stat calls per statement).
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-1048576; "
               "PRAGMA locking_mode=EXCLUSIVE;", nullptr, nullptr, nullptr);
  return db;
}

// Any statement error ends the run, with SQLite's message for the connection.
void exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) benchDie(sqlite3_errmsg(db));
}

}  // namespace

// Removes the old file first so each call starts with an empty table. With withIndexes the indexes
// exist before the first insert, so each insert maintains all five; without them, sqliteBuild adds
// them afterwards.
double sqliteAppend(const std::string& file, long n, bool withIndexes) {
  ::unlink(file.c_str());
  sqlite3* db = openDb(file);
  std::string create = "CREATE TABLE imageTable (";
  std::string insert = "INSERT INTO imageTable VALUES (";
  for (int c = 0; c < kBenchNumColumns; ++c) {
    const char t = kBenchColumns[c].type;
    // Type 'I' maps to INTEGER, 'B' to REAL, and any other type to TEXT.
    create += std::string(c ? ", " : "") + kBenchColumns[c].name + (t == 'I' ? " INTEGER" : t == 'B' ? " REAL" : " TEXT");
    insert += c ? ", ?" : "?";
  }
  exec(db, create + ")");
  if (withIndexes)
    for (const char* sql : kIndexes) exec(db, sql);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr) != SQLITE_OK) benchDie("sqlite prepare failed");
  // Timing covers the inserts, the commit and the close, but not table creation or statement
  // preparation.
  const auto start = BenchClock::now();
  exec(db, "BEGIN");
  BenchRow row;
  for (long i = 1; i <= n; ++i) {
    benchRow(i, &row);
    for (int c = 0; c < kBenchNumColumns; ++c) {
      const char t = kBenchColumns[c].type;
      if (c == kColImageID) sqlite3_bind_int64(stmt, c + 1, row.imageID);
      else if (c == kColPathID) sqlite3_bind_int64(stmt, c + 1, row.pathID);
      else if (c == kColFnHash) sqlite3_bind_int64(stmt, c + 1, row.fnHash);
      else if (c == kColDate) sqlite3_bind_double(stmt, c + 1, row.date);
      else if (t == 'I') sqlite3_bind_int64(stmt, c + 1, c == 6 || (c >= 8 && c <= 10) ? row.other : 0);
      else if (t == 'B') sqlite3_bind_double(stmt, c + 1, 0.0);
      else sqlite3_bind_null(stmt, c + 1);
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) benchDie("sqlite insert failed");
    sqlite3_reset(stmt);
  }
  exec(db, "COMMIT");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return benchSeconds(start);
}

// The size is read before opening and again after the close, so *indexBytes is the file growth
// from all five indexes once the pages are written.
double sqliteBuild(const std::string& file, uint64_t* indexBytes) {
  const uint64_t before = fileBytes(file);
  sqlite3* db = openDb(file);
  const auto start = BenchClock::now();
  exec(db, "BEGIN");
  // All five CREATE INDEX statements run inside one transaction, so the file is committed once.
  for (const char* sql : kIndexes) exec(db, sql);
  exec(db, "COMMIT");
  sqlite3_close(db);
  const double t = benchSeconds(start);
  *indexBytes = fileBytes(file) - before;
  return t;
}

double sqliteSeeks(const std::string& file, long n, long count, bool loc) {
  sqlite3* db = openDb(file);
  sqlite3_stmt* stmt = nullptr;
  const char* sql = loc ? "SELECT imageID, pathID, fnHash, Date FROM imageTable WHERE pathID = ? AND fnHash = ?"
                        : "SELECT imageID, pathID, fnHash, Date FROM imageTable WHERE imageID = ?";
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) benchDie("sqlite prepare failed");
  BenchRow row;
  const auto start = BenchClock::now();
  for (long k = 0; k < count; ++k) {
    // Maps k to a row number from 1 to n through the scramble. With n = 1000, i is 1 plus the
    // scrambled value modulo 1000.
    const long i = 1 + static_cast<long>(benchScramble(static_cast<uint64_t>(k) + 77) % static_cast<uint64_t>(n));
    if (loc) {
      benchRow(i, &row);
      sqlite3_bind_int64(stmt, 1, row.pathID);
      sqlite3_bind_int64(stmt, 2, row.fnHash);
    } else {
      sqlite3_bind_int64(stmt, 1, i);
    }
    // Every seek must find a row. Only the imageID seek also checks that it found row i, which
    // relies on row i holding imageID i.
    if (sqlite3_step(stmt) != SQLITE_ROW) benchDie("a select missed");
    if (!loc && sqlite3_column_int64(stmt, 0) != i) benchDie("a select found the wrong row");
    sqlite3_reset(stmt);
  }
  // Timing stops before finalize and close, unlike sqliteAppend and sqliteBuild.
  const double t = benchSeconds(start);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return t;
}
