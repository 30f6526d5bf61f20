// Fuzz target: a mutated catalog file opened through the Jet reader (with the password its header
// holds, so that mutations reach past the password check), every table the file lists loaded, and
// the photo catalog's tables walked, sought and queried through the contract. Any failure must
// surface as a SourceCatalogException.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/source_catalog/jet_file.h"
#include "conversion/source_catalog/jet_header.h"
#include "conversion/source_catalog/source_catalog.h"

namespace {

const char* const kTables[] = {"imageTable",    "pathnameTable",    "administrativeInfo", "managedFolderTable",
                               "EXIFTable",     "albumTable",       "albumImagesTable",   "originalTable",
                               "keywordTable",  "keywordImagesTable"};

constexpr size_t kMaxTables = 16;

void Walk(veld::source::SourceDatabase& db, const char* table) {
  try {
    auto rs = db.OpenTable(table);
    std::string firstColumn;
    for (int n = 0; !rs->IsEOF() && n < 100000; ++n, rs->MoveNext())
      for (const char* field : {"imageID", "pathname", "fileName", "title", "albumID", "vacuumNeeded", "date"}) {
        try {
          rs->GetFieldValue(field);
        } catch (const veld::source::SourceCatalogException&) {
        }
      }
    for (const char* index : {"imageIDIndex", "pathnameIDIndex", "keywordIDIndex"}) {
      try {
        rs->SetCurrentIndex(index);
        rs->Seek("=", 1);
      } catch (const veld::source::SourceCatalogException&) {
      }
    }
    db.OpenQuery(std::string("SELECT * FROM ") + table + " WHERE albumID = 1 ORDER BY albumOrder");
  } catch (const veld::source::SourceCatalogException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("catalog", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, data, size) != ssize_t(size)) {
    close(fd);
    return 0;
  }
  std::string connect;
  veld::source::jet::JetHeader header;
  std::string error;
  if (veld::source::jet::ParseJetHeader(data, size, &header, &error)) {
    connect = ";PWD=";
    for (char16_t c : header.password) connect.push_back(c < 0x80 ? char(c) : '?');
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    // Every table of any Jet file (seeds include files with other tables than a photo catalog's).
    const veld::source::JetFile file(path);
    const auto names = file.TableNames();
    for (size_t i = 0; i < names.size() && i < kMaxTables; ++i) {
      try {
        file.LoadTable(names[i]);
      } catch (const veld::source::SourceCatalogException&) {
      }
    }
  } catch (const veld::source::SourceCatalogException&) {
  }
  auto db = veld::source::MakeJetDatabase();
  try {
    db->Open(path, connect);
    for (const char* table : kTables) Walk(*db, table);
  } catch (const veld::source::SourceCatalogException&) {
  }
  db->Close();
  close(fd);
  return 0;
}
