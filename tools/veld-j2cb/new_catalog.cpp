// Reading the new catalog's tables through the engine: one read-only context, each table opened
// without its index, walked in record order, its fields read with the image database's helpers.
#include "tools/veld-j2cb/new_catalog.h"

#include <memory>
#include <stdexcept>

#include "engine/engine.h"
#include "imagedb/field_io.h"

namespace veld::j2cb {

namespace {

// These are the twelve tables RecordCounts reports, in this order; ReadNewCatalog reads only nine
// of them and leaves out ROFTable, ROFImagesTable and propertiesTable.
const char* const kTables[] = {"administrativeInfo", "pathnameTable",      "imageTable",         "albumTable",
                               "albumImagesTable",   "keywordTable",       "keywordImagesTable", "managedFolderTable",
                               "EXIFTable",          "ROFTable",           "ROFImagesTable",     "propertiesTable"};

// A read-only engine context for one directory.
class Reader {
 public:
  // A separator is added so that Open can build dir_ + table + ".dbf", e.g. "/data/cat" gives
  // "/data/cat/imageTable.dbf"; an empty dir stays empty, so tables are looked up relative to the
  // working directory.
  explicit Reader(std::string dir) : dir_(std::move(dir)) {
    if (!dir_.empty() && dir_.back() != '/' && dir_.back() != '\\') dir_ += '/';
    code4init(&c4_);
    // Open depends on these settings: a failed d4open is detected through its null return and
    // c4_.errorCode, and tables open read-only with automatic opening off.
    c4_.errOff = 1;
    c4_.readOnly = 1;
    c4_.autoOpen = 0;
    c4_.compatibility = 30;
    c4_.accessMode = OPEN4_DENY_NONE;
  }
  // code4closeAll also closes a table that Each left open when its row callback threw, before the
  // context itself is released.
  ~Reader() {
    code4closeAll(&c4_);
    code4initUndo(&c4_);
  }
  // Copies are forbidden because two Readers would close and release the same context.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  DATA4* Open(const std::string& table) {
    DATA4* data = d4open(&c4_, (dir_ + table + ".dbf").c_str());
    if (data == nullptr) {
      // The code is saved before error4set clears it, so the message can carry it and the context
      // stays usable for the next open.
      const int code = c4_.errorCode;
      error4set(&c4_, 0);
      throw std::runtime_error("cannot open " + dir_ + table + ".dbf (engine error " + std::to_string(code) + ")");
    }
    return data;
  }

  // Calls row(get) for every record that is not deleted; get(name) is the record's field.
  template <typename Row>
  void Each(const std::string& table, Row row) {
    DATA4* data = Open(table);
    // A missing field throws instead of giving null, so a schema mismatch names both the table and
    // the field.
    auto field = [&](const char* name) {
      FIELD4* f = d4field(data, name);
      if (f == nullptr) throw std::runtime_error(table + " has no field " + name);
      return f;
    };
    // The walk stops at end of file or as soon as d4top or d4skip returns non-zero; for an empty
    // table row is never called.
    for (int rc = d4top(data); rc == 0 && !d4eof(data); rc = d4skip(data, 1)) {
      if (!d4deleted(data)) row(field);
    }
    d4close(data);
  }

  // Unlike Each, this count includes deleted records, so it can exceed the number of rows
  // ReadNewCatalog returns for the same table.
  long Count(const std::string& table) {
    DATA4* data = Open(table);
    const long n = d4recCount(data);
    d4close(data);
    return n;
  }

 private:
  std::string dir_;
  CODE4 c4_{};
};

using VELD_DB::ReadDouble;
using VELD_DB::ReadInt;
using VELD_DB::ReadMemo;
using VELD_DB::ReadWide;

}  // namespace

std::vector<std::pair<std::string, long>> RecordCounts(const std::string& dir) {
  Reader reader(dir);
  std::vector<std::pair<std::string, long>> counts;
  for (const char* table : kTables) counts.emplace_back(table, reader.Count(table));
  return counts;
}

NewCatalog ReadNewCatalog(const std::string& dir) {
  Reader r(dir);
  NewCatalog c;
  bool first = true;
  r.Each("administrativeInfo", [&](auto f) {
    // Only the first non-deleted record of administrativeInfo supplies vacuum; when there is none,
    // vacuum stays 0.
    if (first) c.vacuum = ReadInt(f("vacuum"));
    first = false;
  });
  r.Each("pathnameTable", [&](auto f) {
    c.paths.push_back({ReadInt(f("pathID")), ReadWide(f("path")), ReadInt(f("pathHash")), ReadInt(f("d_access"))});
  });
  r.Each("imageTable", [&](auto f) {
    NewImage i;
    i.imageID = ReadInt(f("imageID"));
    i.pathID = ReadInt(f("pathID"));
    i.fnHash = ReadInt(f("fnHash"));
    // The stored name is split across the fileName field and the extName memo, and joining them
    // gives NewImage the whole name.
    i.fileName = ReadWide(f("fileName")) + ReadMemo(f("extName"));
    i.fSysMdDate = ReadDouble(f("fSysMdDate"));
    i.fSysSize = ReadInt(f("fSysSize"));
    i.Date = ReadDouble(f("Date"));
    i.DateSource = ReadInt(f("DateSource"));
    i.width = ReadInt(f("width"));
    i.height = ReadInt(f("height"));
    i.latitude = ReadInt(f("latitude"));
    i.longitude = ReadInt(f("longitude"));
    i.GPSSource = ReadInt(f("GPSSource"));
    i.hidden = ReadInt(f("hidden"));
    i.archived = ReadInt(f("archived"));
    i.touched = ReadDouble(f("touched"));
    i.PhotoOrig = ReadInt(f("PhotoOrig"));
    i.iStatus = ReadInt(f("iStatus"));
    c.images.push_back(std::move(i));
  });
  // The braces follow NewFolder's member order, usage first, which is the reverse of OldFolder's.
  r.Each("managedFolderTable", [&](auto f) { c.folders.push_back({ReadInt(f("usage")), ReadInt(f("pathID"))}); });
  r.Each("EXIFTable", [&](auto f) {
    c.exif.push_back({ReadInt(f("imageID")), ReadInt(f("latitude")), ReadInt(f("longitude")), ReadDouble(f("date")),
                      ReadWide(f("make")), ReadWide(f("model"))});
  });
  r.Each("albumTable", [&](auto f) {
    c.albums.push_back({ReadInt(f("albumID")), ReadInt(f("cover_ID")), ReadInt(f("type")), ReadInt(f("imagesPP")),
                        ReadWide(f("title")), ReadWide(f("descript")), ReadWide(f("MPVFile")),
                        ReadDouble(f("MPV_Date")), ReadInt(f("titleHash"))});
  });
  r.Each("albumImagesTable", [&](auto f) {
    c.albumImages.push_back(
        {ReadInt(f("albumID")), ReadInt(f("imageID")), ReadInt(f("albumOrder")), ReadWide(f("caption"))});
  });
  r.Each("keywordTable", [&](auto f) {
    c.keywords.push_back({ReadInt(f("keywordID")), ReadInt(f("parent_KID")), ReadWide(f("title")),
                          ReadWide(f("descript")), ReadInt(f("titleHash"))});
  });
  r.Each("keywordImagesTable",
         [&](auto f) { c.keywordImages.push_back({ReadInt(f("keywordID")), ReadInt(f("imageID"))}); });
  return c;
}

}  // namespace veld::j2cb
