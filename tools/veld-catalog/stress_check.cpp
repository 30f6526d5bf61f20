// The end checks of a stress run: every journaled operation against the catalog's records, read
// through a read-only engine context, and every handed-out identifier unique.
#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

#include "engine/engine.h"
#include "imagedb/field_io.h"
#include "imagedb/read_context.h"
#include "platform/codepage.h"
#include "tools/veld-catalog/stress.h"
#include "tools/veld-catalog/stress_journal.h"

namespace veld::catalog_tool {

namespace {

// Converts UTF-16 to UTF-8, the code page the worker used when it turned its journaled text into
// wide strings, so stored fields and journal text compare byte for byte.
std::string Narrow(const std::u16string& wide) {
  std::string text;
  platform::wideToNarrow(platform::kCodePageUtf8, wide, &text);
  return text;
}

// The live records of one table, as rows of the named fields ('M' fields read as memos).
using Row = std::vector<std::string>;
// Opens `<dir><table>.dbf`, so dir must already end in a separator. A table that cannot be opened
// yields no rows, and every journaled operation on it then counts as lost. A field that is absent
// yields an empty string in its column, so each row always has fields.size() entries and the r[i]
// indexing below stays in range.
std::vector<Row> ReadTable(CODE4* c4, const std::string& dir, const char* table, std::vector<const char*> fields) {
  std::vector<Row> rows;
  // Resets the context's error code so that a failure left over from the previous table does not
  // carry into this open.
  error4set(c4, 0);
  DATA4* data = d4open(c4, (dir + table + ".dbf").c_str());
  if (data == nullptr) return rows;
  std::vector<FIELD4*> f;
  for (const char* name : fields) f.push_back(d4field(data, name));
  // Record numbers run from 1 to the count. A record that cannot be reached, or is marked deleted,
  // is skipped, so only live records are counted.
  for (long rec = 1; rec <= d4recCount(data); ++rec) {
    if (d4go(data, rec) != 0 || d4deleted(data)) continue;
    Row row;
    for (FIELD4* field : f) {
      if (field == nullptr) row.emplace_back();
      else if (f4type(field) == 'I') row.push_back(std::to_string(VELD_DB::ReadInt(field)));
      else if (f4type(field) == 'M') row.push_back(Narrow(VELD_DB::ReadMemo(field)));
      else row.push_back(Narrow(VELD_DB::ReadWide(field)));
    }
    rows.push_back(std::move(row));
  }
  // Cleared again so that a read failure inside this table does not affect the close or the next
  // table.
  error4set(c4, 0);
  d4close(data);
  return rows;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Adds problems to the StressTally and keeps the text of only the first one, which becomes
// firstProblem.
class Tally {
 public:
  explicit Tally(StressTally* t) : t_(t) {}
  // One journaled operation found `count` times.
  void Found(const JournalEntry& e, long count) {
    ++t_->operations;
    // Exactly one stored record is the expected case. Zero counts as lost and two or more as
    // duplicated: an image journaled once but stored in two records adds 1 to duplicated.
    if (count == 1) return;
    (count == 0 ? t_->lost : t_->duplicated) += 1;
    Note(e.kind + " " + std::to_string(e.id) + " " + std::to_string(e.second) + " \"" + e.text + "\" found " +
         std::to_string(count) + " times");
  }
  // Keys that must be unique over a table's records.
  template <typename Key>
  void Unique(const std::map<Key, long>& counts, const std::string& what) {
    // Each over-represented key adds one to duplicated, however many copies it has: a key stored 3
    // times adds 1, not 2.
    for (const auto& [key, count] : counts)
      if (count > 1) {
        ++t_->duplicated;
        Note(what + " stored " + std::to_string(count) + " times");
      }
  }
  void Wrong(const std::string& what) {
    ++t_->wrong;
    Note(what);
  }
  void Lost(const std::string& what) {
    ++t_->lost;
    Note(what);
  }

 private:
  void Note(const std::string& what) {
    if (t_->firstProblem.empty()) t_->firstProblem = what;
  }
  StressTally* t_;
};

// Maps each key to the number of rows that produce it; every row contributes exactly once.
template <typename Key>
std::map<Key, long> Count(const std::vector<Row>& rows, Key (*key)(const Row&)) {
  std::map<Key, long> counts;
  for (const Row& r : rows) ++counts[key(r)];
  return counts;
}

}  // namespace

StressTally CheckStressJournals(const std::string& dir, const std::string& journalDir) {
  StressTally result;
  Tally tally(&result);
  VELD_DB::ReadOnlyContext context;
  CODE4* c4 = context.get();
  const auto images = ReadTable(c4, dir, "imageTable", {"imageID", "pathID", "fileName", "extName"});
  const auto paths = ReadTable(c4, dir, "pathnameTable", {"pathID", "path"});
  const auto albums = ReadTable(c4, dir, "albumTable", {"albumID", "title"});
  const auto keywords = ReadTable(c4, dir, "keywordTable", {"keywordID", "title"});
  const auto albumImages = ReadTable(c4, dir, "albumImagesTable", {"albumID", "imageID", "caption"});
  const auto keywordImages = ReadTable(c4, dir, "keywordImagesTable", {"keywordID", "imageID"});
  const auto exif = ReadTable(c4, dir, "EXIFTable", {"imageID", "make"});

  // The unary plus turns these capture-less lambdas into plain function pointers, which is what
  // Count's Key (*)(const Row&) parameter takes, so Key is deduced as std::string.
  auto first = +[](const Row& r) { return r[0]; };
  auto pair = +[](const Row& r) { return r[0] + " " + r[1]; };
  // IDs are counted as decimal text because ReadTable renders 'I' fields with std::to_string, the
  // same form the journal loop builds with std::to_string(e.id).
  const auto imageIDs = Count(images, first), pathIDs = Count(paths, first);
  const auto albumIDs = Count(albums, first), keywordIDs = Count(keywords, first);
  tally.Unique(imageIDs, "imageID");
  tally.Unique(pathIDs, "pathID");
  tally.Unique(albumIDs, "albumID");
  tally.Unique(keywordIDs, "keywordID");
  // Directories are compared after ASCII lower-casing, so "C:\stress\dir3\" and "c:\STRESS\DIR3\"
  // stored in two records count as the same directory stored twice.
  tally.Unique(Count(paths, +[](const Row& r) { return Lower(r[1]); }), "directory");
  const auto albumPairs = Count(albumImages, pair), keywordPairs = Count(keywordImages, pair);
  tally.Unique(albumPairs, "album image");
  tally.Unique(keywordPairs, "keyword image");
  // EXIF rows are keyed by imageID and make together, so an "E" entry is found only if the stored
  // make matches the journaled one.
  const auto exifRows = Count(exif, pair);

  std::map<std::string, std::string> pathByID, imagePath, captions, albumTitle, keywordTitle;
  for (const Row& r : paths) pathByID[r[0]] = r[1];
  // An image's full path is its directory (looked up through pathID), then fileName, then extName.
  // An unknown pathID gives an empty directory, and the path check below then reports it.
  for (const Row& r : images) imagePath[r[0]] = pathByID[r[1]] + r[2] + r[3];
  for (const Row& r : albumImages) captions[pair(r)] = r[2];
  for (const Row& r : albums) albumTitle[r[0]] = r[1];
  for (const Row& r : keywords) keywordTitle[r[0]] = r[1];
  // Looks a key up without inserting it, returning 0 when it is absent; operator[] on the maps
  // above would instead insert an empty entry.
  auto count = [](const auto& counts, const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0L : it->second;
  };

  // The last caption journaled for each pair is the one that must be stored.
  std::map<std::string, std::string> lastCaption;
  // Entries arrive from every worker's journal file, killed generations included.
  for (const JournalEntry& e : ReadJournals(journalDir)) {
    const std::string id = std::to_string(e.id), key = id + " " + std::to_string(e.second);
    if (e.kind == "I") {
      tally.Found(e, count(imageIDs, id));
      // Contents are compared only when exactly one record exists; otherwise Found has already
      // reported the count.
      if (count(imageIDs, id) == 1 && imagePath[id] != e.text)
        tally.Wrong("image " + id + " is " + imagePath[id] + ", not " + e.text);
    } else if (e.kind == "P") {
      tally.Found(e, count(pathIDs, id));
      if (count(pathIDs, id) == 1 && pathByID[id] != e.text)
        tally.Wrong("path " + id + " is " + pathByID[id] + ", not " + e.text);
    } else if (e.kind == "A" || e.kind == "K") {
      const bool album = e.kind == "A";
      tally.Found(e, count(album ? albumIDs : keywordIDs, id));
      // The map's operator[] makes a missing album or keyword read as an empty title.
      const std::string stored = (album ? albumTitle : keywordTitle)[id];
      if (stored != e.text) tally.Wrong(e.kind + " " + id + " is titled \"" + stored + "\", not \"" + e.text + "\"");
    } else if (e.kind == "AI") {
      tally.Found(e, count(albumPairs, key));
    } else if (e.kind == "KI") {
      tally.Found(e, count(keywordPairs, key));
    } else if (e.kind == "E") {
      tally.Found(e, count(exifRows, id + " " + e.text));
    } else if (e.kind == "C") {
      // Captions do not go through Found: each one counts as an operation, and only the last
      // caption read for its pair is kept to be compared after the loop.
      ++result.operations;
      lastCaption[key] = e.text;
    }
  }
  // A stored caption that differs from the last one journaled counts as lost; a pair with no
  // stored record reads as an empty caption.
  for (const auto& [key, caption] : lastCaption)
    if (captions[key] != caption)
      tally.Lost("caption of album image " + key + " is \"" + captions[key] + "\", not \"" + caption + "\"");
  return result;
}

}  // namespace veld::catalog_tool
