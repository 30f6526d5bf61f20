// data4_bench [--records N] [--dir DIR] [--rounds K]: appends N records of the catalog's image-table layout (20
// fields, two memos, mostly empty) with d4appendStart/assign/d4append, then reads them all back with
// d4skip; the same rows go through SQLite (one transaction, no index) and the same bytes through
// raw pwrite/pread of 1 MiB, all in this run, K rounds (3). Prints records per second and the ratios.
// --engine-only runs the engine's side alone (for profiling).
#include "bench/release_only.h"
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

constexpr unsigned kChunk = 1u << 20;

// Every failure in the benchmark ends here, with the message on stderr and exit status 1, so no
// run goes on after a side has failed.
[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "data4_bench: %s\n", what);
  std::exit(1);
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One field of the table: type is the code the write loops switch on ('I' integer, 'B' double, 'W'
// wide text, 'M' memo), and len is non-zero only for the 64-unit file name.
struct Column {
  const char* name;
  char type;
  unsigned short len;
};

// The image table: imageID, fileName and the rest, in catalog order.
const Column kColumns[] = {
    {"imageID", 'I', 0},  {"fileName", 'W', 64}, {"extName", 'M', 0},   {"fnHash", 'I', 0},
    {"pathID", 'I', 0},   {"fSysMdDate", 'B', 0}, {"fSysSize", 'I', 0}, {"Date", 'B', 0},
    {"DateSource", 'I', 0}, {"width", 'I', 0},    {"height", 'I', 0},   {"latitude", 'I', 0},
    {"longitude", 'I', 0}, {"GPSSource", 'I', 0}, {"geoText", 'M', 0},  {"hidden", 'I', 0},
    {"archived", 'I', 0}, {"touched", 'B', 0},   {"PhotoOrig", 'I', 0}, {"iStatus", 'I', 0},
};
// Twenty here; every per-column array and loop in this file is sized by it.
constexpr int kNumColumns = sizeof kColumns / sizeof kColumns[0];

// The values of row i: integers from i, dates as OLE dates, a 12-character file name, and a memo in
// one row of a hundred.
struct Row {
  // Each column gets both an integer and a double, indexed by column number, and the write loops
  // pick whichever one the column's type needs.
  long ints[kNumColumns];
  double doubles[kNumColumns];
  // Twelve characters of file name plus a terminating zero; only the twelve are handed to the
  // engine and to SQLite.
  char16_t name[13];
  bool memo;
};

// Example: i = 3 gives ints[c] = 21 + c, doubles[c] = 38003 + c/8, name "00000003.jpg" and no
// memo; i = 100 gives a memo. Only the low eight digits of i reach the name.
void makeRow(long i, Row* r) {
  for (int c = 0; c < kNumColumns; ++c) {
    r->ints[c] = i * 7 + c;
    r->doubles[c] = 38000.0 + static_cast<double>(i % 5000) + c / 8.0;
  }
  const char* digits = "0123456789";
  long v = i;
  // Digits are filled from position 7 leftward, the least significant first, so the name is
  // zero-padded on the left.
  for (int k = 7; k >= 0; --k, v /= 10) r->name[k] = static_cast<char16_t>(digits[v % 10]);
  r->name[8] = u'.', r->name[9] = u'j', r->name[10] = u'p', r->name[11] = u'g', r->name[12] = 0;
  r->memo = i % 100 == 0;
}

// Both sides store this text, terminator excluded (sizeof counts the two-byte zero).
const char16_t kGeoText[] = u"Somewhere, 12 Some Street";

struct Timing {
  double write;
  double read;
  long records;
  // Both flush and write run from timestamps taken before d4close, so flush is always a part of
  // write, never added to it.
  double flush = 0;  // part of write spent closing (writing out and syncing)
};

// Creates the table outside the timing. It then times open, appends and close as the write, and
// reopen plus a full scan as the read. Each round rebuilds the table from empty because d4create
// runs again.
Timing engineRun(const std::string& path, long n) {
  CODE4 c4{};
  if (code4init(&c4) != 0) die("code4init failed");
  c4.errOff = 1;
  c4.log = 0;
  c4.safety = 0;
  c4.compatibility = 30;
  // All names are stored before any data() pointer is taken, because growing the vector could move
  // the strings and leave info pointing at old buffers.
  std::vector<std::string> names;
  std::vector<FIELD4INFO> info;
  for (const Column& col : kColumns) names.emplace_back(col.name);
  for (int c = 0; c < kNumColumns; ++c)
    info.push_back(FIELD4INFO{names[c].data(), kColumns[c].type, kColumns[c].len, 0, 0});
  // The entry with a null name ends the field list for d4create.
  info.push_back(FIELD4INFO{nullptr, 0, 0, 0, 0});
  DATA4* d = d4create(&c4, path.c_str(), info.data(), nullptr);
  if (!d) die("d4create failed");
  // Closed at once so that the timed part starts from opening an existing, empty table.
  d4close(d);

  Timing t{0, 0, n};
  Row row;
  auto start = std::chrono::steady_clock::now();
  // The access mode set on the CODE4 applies to the open that follows, and it stays set for the
  // reopen below.
  c4.accessMode = OPEN4_DENY_RW;
  d = d4open(&c4, path.c_str());
  if (!d) die("d4open failed");
  FIELD4* fields[kNumColumns];
  // Field handles are looked up once by 1-based position, so the loop does no name look-ups.
  for (int c = 0; c < kNumColumns; ++c) fields[c] = d4fieldJ(d, c + 1);
  if (d4lockAppend(d) != 0) die("append lock failed");
  for (long i = 1; i <= n; ++i) {
    makeRow(i, &row);
    d4appendStart(d, 0);
    // The blanked buffer leaves the memo unassigned in 99 rows of 100, so those rows carry no memo
    // text.
    d4blank(d);
    for (int c = 0; c < kNumColumns; ++c) {
      FIELD4* f = fields[c];
      switch (kColumns[c].type) {
        case 'I': f4assignLong(f, row.ints[c]); break;
        case 'B': f4assignDouble(f, row.doubles[c]); break;
        // Exactly 12 units go in, the terminator left out, into the 64-unit field.
        case 'W': f4assignWideN(f, row.name, 12); break;
        case 'M':
          if (row.memo) f4memoAssign(f, kGeoText);
          break;
      }
    }
    if (d4append(d) != 0) die("d4append failed");
  }
  // The time taken by the close is measured separately, because closing writes out and syncs what
  // the appends buffered.
  const auto closing = std::chrono::steady_clock::now();
  if (d4close(d) != 0) die("close after appends failed");
  t.flush = seconds(closing);
  t.write = seconds(start);

  start = std::chrono::steady_clock::now();
  d = d4open(&c4, path.c_str());
  if (!d) die("reopen failed");
  // The reopened handle has its own fields, so the pointers from the closed handle are fetched
  // again.
  for (int c = 0; c < kNumColumns; ++c) fields[c] = d4fieldJ(d, c + 1);
  long seen = 0;
  long sum = 0;
  for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) {
    ++seen;
    // fields[0] is imageID and fields[5] is fSysMdDate. The sum makes each read value matter and,
    // with the count, confirms that the rows came back.
    sum += f4long(fields[0]) + static_cast<long>(f4double(fields[5]));
    if (seen % 100 == 1) sum += static_cast<long>(f4memoLen(fields[14]));
  }
  if (seen != n || sum == 0) die("read back a different count");
  d4close(d);
  t.read = seconds(start);
  code4initUndo(&c4);
  return t;
}

// Writes and reads back as many bytes as the engine's .dbf file holds, in 1 MiB chunks of 'r'. n
// is only recorded for the per-second figures.
Timing rawRun(const std::string& path, long n, uint64_t bytes) {
  Timing t{0, 0, n};
  std::vector<char> chunk(kChunk, 'r');
  auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
  if (fd < 0) die("raw open failed");
  for (uint64_t at = 0; at < bytes; at += kChunk) {
    // The last chunk may be short: 2.5 MiB gives 1 MiB, 1 MiB, then 0.5 MiB.
    const size_t len = static_cast<size_t>(std::min<uint64_t>(kChunk, bytes - at));
    if (pwrite(fd, chunk.data(), len, static_cast<off_t>(at)) != static_cast<ssize_t>(len)) die("raw write failed");
  }
  // The sync is counted in the write time, as the engine's syncing close is.
  if (fdatasync(fd) != 0) die("raw sync failed");
  ::close(fd);
  t.write = seconds(start);
  start = std::chrono::steady_clock::now();
  fd = ::open(path.c_str(), O_RDONLY);
  for (uint64_t at = 0; at < bytes; at += kChunk)
    if (pread(fd, chunk.data(), kChunk, static_cast<off_t>(at)) <= 0) die("raw read failed");
  ::close(fd);
  t.read = seconds(start);
  return t;
}

Timing sqliteRun(const std::string& path, long n) {
  Timing t{0, 0, n};
  ::unlink(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) die("sqlite open failed");
  std::string create = "CREATE TABLE imageTable (";
  std::string insert = "INSERT INTO imageTable VALUES (";
  for (int c = 0; c < kNumColumns; ++c) {
    // 'I' maps to INTEGER and 'B' to REAL; the text and memo columns become TEXT.
    const char* type = kColumns[c].type == 'I' ? "INTEGER" : kColumns[c].type == 'B' ? "REAL" : "TEXT";
    create += std::string(c ? ", " : "") + kColumns[c].name + " " + type;
    insert += c ? ", ?" : "?";
  }
  create += ")";
  insert += ")";
  if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) die("sqlite create failed");
  Row row;
  auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* stmt = nullptr;
  // All inserts share one transaction. The table was created before the clock started, so only the
  // inserts, the commit and the close are timed.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr) != SQLITE_OK) die("sqlite prepare failed");
  for (long i = 1; i <= n; ++i) {
    makeRow(i, &row);
    for (int c = 0; c < kNumColumns; ++c) {
      switch (kColumns[c].type) {
        case 'I': sqlite3_bind_int64(stmt, c + 1, row.ints[c]); break;
        case 'B': sqlite3_bind_double(stmt, c + 1, row.doubles[c]); break;
        // 24 bytes is 12 UTF-16 units. SQLITE_STATIC keeps SQLite from copying, so row must stay
        // unchanged until the step; makeRow rewrites it only after the step and reset.
        case 'W': sqlite3_bind_text16(stmt, c + 1, row.name, 24, SQLITE_STATIC); break;
        case 'M':
          if (row.memo)
            sqlite3_bind_text16(stmt, c + 1, kGeoText, sizeof kGeoText - 2, SQLITE_STATIC);
          else
            sqlite3_bind_null(stmt, c + 1);
          break;
      }
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) die("sqlite insert failed");
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) die("sqlite commit failed");
  // Closing is part of the write time, matching the engine's close.
  sqlite3_close(db);
  t.write = seconds(start);

  start = std::chrono::steady_clock::now();
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) die("sqlite reopen failed");
  sqlite3_prepare_v2(db, "SELECT * FROM imageTable", -1, &stmt, nullptr);
  long seen = 0, sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    ++seen;
    // Columns 0 and 5 are the same imageID and date used in the engine's checksum; column 14 is
    // geoText.
    sum += sqlite3_column_int64(stmt, 0) + static_cast<long>(sqlite3_column_double(stmt, 5));
    if (seen % 100 == 1) sum += sqlite3_column_bytes16(stmt, 14);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (seen != n || sum == 0) die("sqlite read back a different count");
  t.read = seconds(start);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (veld::bench::refusesDebugBuild("data4_bench")) return 1;
  long n = 1000000;
  std::string dir = ".";
  int rounds = 3;
  bool engineOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--records" && i + 1 < argc) {
      // A non-numeric value gives 0, which the check below rejects.
      n = std::atol(argv[++i]);
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (a == "--engine-only") {
      engineOnly = true;
    } else {
      std::fprintf(stderr, "usage: data4_bench [--records N] [--dir DIR] [--rounds K] [--engine-only]\n");
      return 2;
    }
  }
  if (n <= 0) die("--records must be positive");
  if (rounds <= 0) die("--rounds must be positive");
  std::error_code made;
  // An existing folder is not an error; only a failure to create one sets made.
  std::filesystem::create_directories(dir, made);
  if (made) die("cannot make the --dir folder");
  const std::string table = dir + "/data4_bench_image.dbf";
  // The first engine run supplies the table size for the raw side and also serves as round 1's
  // engine figures.
  const Timing engine = engineRun(table, n);
  if (engineOnly) {
    std::printf("engine: append %.0f rec/s (closing flush %.0f%%), read %.0f rec/s\n", n / engine.write,
                100.0 * engine.flush / engine.write, n / engine.read);
    for (const char* suffix : {"_image.dbf", "_image.fpt"}) ::unlink((dir + "/data4_bench" + suffix).c_str());
    return 0;
  }
  // Only the .dbf size is used; the memo file's bytes are not included.
  uint64_t bytes = 0;
  {
    FILE* f = std::fopen(table.c_str(), "rb");
    if (!f) die("table missing");
    std::fseek(f, 0, SEEK_END);
    bytes = static_cast<uint64_t>(std::ftell(f));
    std::fclose(f);
  }
  // Each round runs the three sides one after the other; the machine's speed and the disk's sync
  // time drift between rounds, so each round's ratios are printed and their median is the figure.
  auto perSecond = [](long records, double s) { return s > 0 ? records / s : 0.0; };
  std::printf("records: %ld, table bytes: %llu, rounds: %d\n", n, static_cast<unsigned long long>(bytes), rounds);
  std::printf("%-6s %-8s %14s %14s %10s\n", "round", "side", "append rec/s", "read rec/s", "flush %");
  std::vector<double> vsSqlAppend, vsSqlRead, vsRawAppend, vsRawRead;
  for (int round = 1; round <= rounds; ++round) {
    // Round 1 reuses the engine timing taken before the table was measured; later rounds rebuild
    // the table.
    const Timing e = round == 1 ? engine : engineRun(table, n);
    const Timing raw = rawRun(dir + "/data4_bench_raw.bin", n, bytes);
    const Timing sql = sqliteRun(dir + "/data4_bench.sqlite", n);
    std::printf("%-6d %-8s %14.0f %14.0f %9.0f%%\n", round, "engine", perSecond(n, e.write), perSecond(n, e.read),
                100.0 * e.flush / e.write);
    std::printf("%-6d %-8s %14.0f %14.0f\n", round, "raw", perSecond(n, raw.write), perSecond(n, raw.read));
    std::printf("%-6d %-8s %14.0f %14.0f\n", round, "sqlite", perSecond(n, sql.write), perSecond(n, sql.read));
    // sql/engine time is the engine's speed relative to SQLite (above 1 means the engine is
    // faster); engine/raw time is how many times raw I/O's time the engine takes.
    vsSqlAppend.push_back(sql.write / e.write);
    vsSqlRead.push_back(sql.read / e.read);
    vsRawAppend.push_back(e.write / raw.write);
    vsRawRead.push_back(e.read / raw.read);
  }
  // Each round's ratio is shown cut to four characters (2.345678 becomes "2.34"). The median is
  // v[size/2] after sorting, which is the upper middle value when the count is even: four rounds
  // take index 2.
  auto ratios = [](std::vector<double> v) {
    std::string text;
    for (double r : v) text += (text.empty() ? "" : " ") + std::to_string(r).substr(0, 4);
    std::sort(v.begin(), v.end());
    char median[64];
    std::snprintf(median, sizeof median, "median %.2fx (", v[v.size() / 2]);
    return median + text + ")";
  };
  std::printf("engine/sqlite speed, append: %s\n", ratios(vsSqlAppend).c_str());
  std::printf("engine/sqlite speed, read:   %s  (goal: at least 3x)\n", ratios(vsSqlRead).c_str());
  std::printf("engine/raw time, append:     %s\n", ratios(vsRawAppend).c_str());
  std::printf("engine/raw time, read:       %s  (goal: within 3x)\n", ratios(vsRawRead).c_str());
  // The engine's table and memo files, the raw file and the SQLite file are all removed.
  for (const char* suffix : {"_image.dbf", "_image.fpt", "_raw.bin", ".sqlite"}) ::unlink((dir + "/data4_bench" + suffix).c_str());
  return 0;
}
