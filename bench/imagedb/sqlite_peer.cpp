// SQLite doing what the catalog does per image, with prepared statements and the catalog's own
// name hash, path split and letter-case rule.
#include "sqlite_peer.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "imagedb/hash.h"
#include "imagedb/path_split.h"

namespace veld::imagedb_bench {

namespace {

// Db owns the connection and every statement prepared through it. The destructor finalizes the
// statements before sqlite3_close, which fails with SQLITE_BUSY while statements remain. Copying
// is deleted because two copies would finalize and close the same handles twice.
class Db {
 public:
  explicit Db(const std::string& file) {
    // sqlite3_open sets the handle in most failure cases, so Fail can still read its error
    // message.
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) Fail("open");
  }
  ~Db() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  // Each statement is recorded for finalization and returned for repeated bind, step and reset.
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) Fail(sql);
    statements_.push_back(s);
    return s;
  }
  // The process exits with status 1; in the benchmark's child the parent then reads no result text
  // and decodes a result that is not ok.
  [[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db_));
    std::exit(1);
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// sqlite3_column_bytes16 counts bytes, so halving gives the char16_t count; a NULL column yields
// an empty string.
std::u16string Text16(sqlite3_stmt* s, int column) {
  const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(s, column));
  return p != nullptr ? std::u16string(p, size_t(sqlite3_column_bytes16(s, column)) / 2) : std::u16string();
}

void Bind16(sqlite3_stmt* s, int index, const std::u16string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as substr results can be
  // bound and then destroyed.
  sqlite3_bind_text16(s, index, text.data(), int(text.size() * 2), SQLITE_TRANSIENT);
}

// The constructor creates the schema, so it runs inside the caller's transaction. The single admin
// row holds the next image ID and the next path ID, both starting at 1.
class Catalog {
 public:
  explicit Catalog(Db& db) : db_(db) {
    db.Exec(
        "CREATE TABLE admin(imageID INTEGER, pathID INTEGER);"
        "INSERT INTO admin VALUES(1, 1);"
        "CREATE TABLE paths(pathID INTEGER, pathHash INTEGER, path TEXT, d_access INTEGER);"
        "CREATE UNIQUE INDEX pn_idx ON paths(pathID);"
        "CREATE INDEX hash_idx ON paths(pathHash);"
        "CREATE TABLE images(imageID INTEGER, fileName TEXT, extName TEXT, fnHash INTEGER, pathID INTEGER,"
        " fSysMdDate REAL, fSysSize INTEGER, Date REAL, DateSource INTEGER, width INTEGER, height INTEGER,"
        " latitude INTEGER, longitude INTEGER, GPSSource INTEGER, geoText TEXT, hidden INTEGER, archived INTEGER,"
        " touched REAL, PhotoOrig INTEGER, iStatus INTEGER);"
        "CREATE UNIQUE INDEX iid_idx ON images(imageID);"
        "CREATE INDEX date_idx ON images(Date);"
        "CREATE INDEX ddate_idx ON images(Date DESC);"
        "CREATE INDEX pid_idx ON images(pathID);"
        "CREATE INDEX loc_idx ON images(pathID, fnHash);");
    counter_ = db.Prepare("SELECT imageID, pathID FROM admin");
    bumpImage_ = db.Prepare("UPDATE admin SET imageID = imageID + 1");
    bumpPath_ = db.Prepare("UPDATE admin SET pathID = pathID + 1");
    findPath_ = db.Prepare("SELECT pathID, path FROM paths WHERE pathHash = ?");
    addPath_ = db.Prepare("INSERT INTO paths VALUES(?, ?, ?, 0)");
    findImage_ = db.Prepare("SELECT imageID, fileName, extName FROM images WHERE pathID = ? AND fnHash = ?");
    // The six parameters are imageID, fileName, extName, fnHash, pathID and touched, in that
    // order; every other column is a constant.
    addImage_ = db.Prepare("INSERT INTO images VALUES(?,?,?,?,?, 0,0,0,0,0,0,0,0,0,NULL,0,0,?,0,0)");
  }

  // The directory is resolved through FindOrAddPath, so looking up an image in an unknown
  // directory adds that directory's row. Returns 0 when nothing matches.
  int32_t FindImageID(const std::u16string& path) {
    std::u16string fileName;
    const int32_t pathID = FindOrAddPath(path, &fileName);
    sqlite3_bind_int(findImage_, 1, pathID);
    sqlite3_bind_int64(findImage_, 2, VELD_DB::NameHash(true, fileName));
    int32_t id = 0;
    // Name hashes can collide, so each row with the same pathID and hash is checked by a
    // case-insensitive compare of the whole name, and the first match wins.
    while (id == 0 && sqlite3_step(findImage_) == SQLITE_ROW)
      if (VELD_DB::EqualIgnoringCase(Text16(findImage_, 1) + Text16(findImage_, 2), fileName))
        id = sqlite3_column_int(findImage_, 0);
    sqlite3_reset(findImage_);
    return id;
  }

  int32_t AddImage(const std::u16string& path) {
    // A duplicate path ends the process; this extra lookup also makes each add pay for a find, as
    // the catalog's AddImage is compared against.
    if (FindImageID(path) != 0) db_.Fail("duplicate image");
    const int32_t id = Counter(0);
    std::u16string fileName;
    const int32_t pathID = FindOrAddPath(path, &fileName);
    sqlite3_bind_int(addImage_, 1, id);
    // Example: "IMG_00001.JPG" is 13 characters, so it all goes into fileName and extName is bound
    // as NULL.
    Bind16(addImage_, 2, fileName.substr(0, 32));
    if (fileName.size() > 32) Bind16(addImage_, 3, fileName.substr(32));
    else sqlite3_bind_null(addImage_, 3);
    sqlite3_bind_int64(addImage_, 4, VELD_DB::NameHash(true, fileName));
    sqlite3_bind_int(addImage_, 5, pathID);
    sqlite3_bind_double(addImage_, 6, 46000.5);
    Step(addImage_);
    // The counter is bumped after the insert, so the next Counter(0) returns id + 1.
    Step(bumpImage_);
    return id;
  }

 private:
  // Column 0 is the next image ID and column 1 the next path ID; the single admin row means one
  // step reads both.
  int32_t Counter(int column) {
    sqlite3_step(counter_);
    const int32_t v = sqlite3_column_int(counter_, column);
    sqlite3_reset(counter_);
    return v;
  }
  // Only statements that return no rows may pass through here; a row or an error fails.
  void Step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) db_.Fail("step");
    sqlite3_reset(s);
  }
  int32_t FindOrAddPath(const std::u16string& full, std::u16string* fileName) {
    std::u16string dir;
    VELD_DB::SplitDirectoryAndFile(full, &dir, fileName);
    // Adding a trailing backslash makes a directory with and without one hash and compare the
    // same.
    if (dir.empty() || dir.back() != u'\\') dir.push_back(u'\\');
    const uint32_t hash = VELD_DB::NameHash(true, dir);
    // The unsigned 32-bit hash is bound as a 64-bit integer, so it stays non-negative in SQLite.
    sqlite3_bind_int64(findPath_, 1, hash);
    int32_t id = 0;
    while (id == 0 && sqlite3_step(findPath_) == SQLITE_ROW)
      if (VELD_DB::EqualIgnoringCase(Text16(findPath_, 1), dir)) id = sqlite3_column_int(findPath_, 0);
    sqlite3_reset(findPath_);
    if (id != 0) return id;
    // The new ID is read before the bump, so directories are numbered 1, 2, 3 in order of first
    // sight.
    id = Counter(1);
    Step(bumpPath_);
    sqlite3_bind_int(addPath_, 1, id);
    sqlite3_bind_int64(addPath_, 2, hash);
    Bind16(addPath_, 3, dir);
    Step(addPath_);
    return id;
  }

  Db& db_;
  sqlite3_stmt *counter_, *bumpImage_, *bumpPath_, *findPath_, *addPath_, *findImage_, *addImage_;
};

}  // namespace

void RunSqlite(const Workload& w, const std::string& dir, SideResult* r) {
  Db db(dir + "/peer.sqlite");
  const long block = BlockOf(w);
  // The clock starts before BEGIN and schema creation, so addSeconds includes both and the COMMIT.
  const Clock::time_point start = Clock::now();
  db.Exec("BEGIN");
  Catalog catalog(db);
  Clock::time_point blockStart = Clock::now();
  for (long i = 0; i < w.images; ++i) {
    catalog.AddImage(w.Path(i));
    // With 1,000,000 images the block is 100,000. The first block ends when i + 1 = 100,000, and
    // the last starts after i + 1 = 900,000, covering the final 100,000 adds.
    if (i + 1 == block) r->firstBlockMicros = Seconds(blockStart, Clock::now()) * 1e6 / double(block);
    if (i + 1 == w.images - block) blockStart = Clock::now();
  }
  r->lastBlockMicros = Seconds(blockStart, Clock::now()) * 1e6 / double(block);
  db.Exec("COMMIT");
  const Clock::time_point added = Clock::now();
  r->addSeconds = Seconds(start, added);
  db.Exec("BEGIN");
  // IDs start at 1 and are assigned in add order, so image i must come back as i + 1.
  for (long i = 0; i < w.images; ++i) r->found += catalog.FindImageID(w.Path(i)) == i + 1;
  db.Exec("COMMIT");
  r->findSeconds = Seconds(added, Clock::now());
  r->ok = r->found == w.images;
}

}  // namespace veld::imagedb_bench
