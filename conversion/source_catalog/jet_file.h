// An open Jet file: checks it before libmdb sees it (size a whole number of pages, header signature
// and version, page types of the pages libmdb is about to parse), holds the libmdb handle and the
// catalog, reads single pages for our own use, and loads tables into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// glib must come first: mdbtools.h includes it inside its own extern "C" block.
#include <glib.h>
#include <mdbtools.h>

#include "conversion/source_catalog/jet_header.h"
#include "conversion/source_catalog/table_data.h"

namespace veld::source {

class JetFile {
 public:
  // Opens and checks the file, read-only. Throws SourceCatalogException naming the file and cause.
  explicit JetFile(std::string path);
  ~JetFile();
  JetFile(const JetFile&) = delete;
  JetFile& operator=(const JetFile&) = delete;

  const std::string& path() const { return path_; }
  const jet::JetHeader& header() const { return header_; }
  uint64_t pageCount() const { return pageCount_; }

  // Reads page `number`, decoded when the file's pages are encoded. False when it does not exist or
  // cannot be read.
  bool ReadPage(uint64_t number, std::vector<uint8_t>* page) const;

  // Loads every row of the named table (matched without regard to case). Throws when it is missing
  // or damaged.
  std::shared_ptr<TableData> LoadTable(const std::string& tableName);

  // Throws SourceCatalogException with "<path>: <what>".
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  void Open();
  void Release();
  // Checks what libmdb will dereference when it reads the table defined on page `page`: the page
  // type and the two usage-map rows. Empty on success, else the cause.
  std::string CheckDefinition(uint64_t page) const;
  // Checks that `pointer` (page * 256 + row) names a usage-map row libmdb can use.
  bool CheckMapRow(uint32_t pointer) const;

  std::string path_;
  int fd_ = -1;
  uint64_t pageCount_ = 0;
  jet::JetHeader header_;
  MdbHandle* mdb_ = nullptr;
};

}  // namespace veld::source
