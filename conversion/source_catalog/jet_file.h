// An open Jet file: its pages (read on demand), the system catalog's table entries read at open,
// and tables loaded into memory on request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/source_catalog/jet_pages.h"
#include "conversion/source_catalog/table_data.h"

namespace veld::source {

class JetFile {
 public:
  // Opens the file read-only and reads its system catalog. Throws SourceCatalogException naming the
  // file and cause.
  explicit JetFile(std::string path);

  const std::string& path() const { return pages_.path(); }
  const jet::JetHeader& header() const { return pages_.header(); }
  uint64_t pageCount() const { return pages_.pageCount(); }

  // Loads every row of the named table (matched without regard to case). Throws when it is missing
  // or damaged.
  std::shared_ptr<TableData> LoadTable(const std::string& tableName) const;

  // The names of the tables the system catalog lists, in its order.
  std::vector<std::string> TableNames() const;
  // The definition page of the named table (matched without regard to case). Throws when missing.
  uint32_t DefinitionPage(const std::string& tableName) const;

  // Throws SourceCatalogException with "<path>: <what>".
  [[noreturn]] void Fail(const std::string& what) const { pages_.Fail(what); }

 private:
  struct CatalogEntry {
    std::string name;
    uint32_t definitionPage;
  };

  const CatalogEntry& Find(const std::string& tableName) const;
  std::shared_ptr<TableData> Load(uint32_t definitionPage, const std::string& name, int ansiCodePage) const;

  jet::PageFile pages_;
  std::vector<CatalogEntry> tables_;
};

}  // namespace veld::source
