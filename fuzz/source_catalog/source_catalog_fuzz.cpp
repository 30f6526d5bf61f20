// Fuzz target: a mutated catalog file opened through the Jet reader (with the password its header
// holds, so that mutations reach past the password check), every catalog table walked, sought and
// queried. Any failure must surface as a SourceCatalogException.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/source_catalog/jet_header.h"
#include "conversion/source_catalog/source_catalog.h"

namespace {

const char* const kTables[] = {"imageTable",    "pathnameTable",    "administrativeInfo", "managedFolderTable",
                               "EXIFTable",     "albumTable",       "albumImagesTable",   "originalTable",
                               "keywordTable",  "keywordImagesTable"};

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
  auto db = veld::source::MakeJetDatabase();
  try {
    db->Open("/proc/self/fd/" + std::to_string(fd), connect);
    for (const char* table : kTables) Walk(*db, table);
  } catch (const veld::source::SourceCatalogException&) {
  }
  db->Close();
  close(fd);
  return 0;
}
