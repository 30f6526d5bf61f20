// Scratch directories, generated old catalogs, snapshots and comparisons for the conversion tests.
#include "tests/conversion/conversion_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "tools/veld-j2cb/compare.h"
#include "tools/veld-j2cb/new_catalog.h"
#include "tools/veld-j2cb/old_catalog.h"
#include "tools/veld-mkcatalog/jet_writer.h"
#include "tools/veld-mkcatalog/json_catalog.h"

namespace veld::conversion::testing {

namespace fs = std::filesystem;

// The generator's catalog for these options is written with fixed write options, so equal options
// give an equal source file.
void WriteRandomCatalog(const std::string& dir, const mkcatalog::RandomOptions& options) {
  mkcatalog::WriteOptions write;
  write.password = u"Tq4mWz8Rn";
  write.creationDate = 39000.25;
  mkcatalog::WriteJetDatabase(dir + "/ImageCatalog.mdb", mkcatalog::RandomCatalog(options), write);
}

// Password and creation date come from the JSON when present, and otherwise fall back to the same
// defaults as WriteRandomCatalog.
void WriteJsonCatalog(const std::string& dir, const std::string& json) {
  mkcatalog::JsonCatalog catalog(json);
  mkcatalog::WriteOptions write;
  write.password = catalog.password.value_or(u"Tq4mWz8Rn");
  write.creationDate = catalog.creationDate.value_or(39000.25);
  mkcatalog::WriteJetDatabase(dir + "/ImageCatalog.mdb", catalog, write);
}

// Converts through the UTF-8 code page; the conversion's own result is ignored, and whatever it
// wrote to out is returned.
std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  platform::narrowToWide(platform::kCodePageUtf8, utf8, &out);
  return out;
}

std::string Utf8(const std::u16string& wide) {
  std::string out;
  platform::wideToNarrow(platform::kCodePageUtf8, wide, &out);
  return out;
}

// needed starts at 0, and the HRESULT is ignored, so a call that fails without writing reads as
// "nothing needed".
char Aim(ConvertJ2CB& driver, const std::string& dir) {
  char needed = 0;
  driver.ConversionNeeded(Wide(dir).c_str(), &needed);
  return needed;
}

// Aim's answer is ignored; Convert is called either way, and LastError is copied only when error
// is non-null.
HRESULT ConvertDirectory(const std::string& dir, std::string* error) {
  ConvertJ2CB driver;
  Aim(driver, dir);
  const HRESULT hr = driver.Convert();
  if (error != nullptr) *error = driver.LastError();
  return hr;
}

// Directories are skipped, and each regular file is read whole in binary. Keys are paths relative
// to dir, so snapshots of two different directories can be compared.
Snapshot TakeSnapshot(const std::string& dir) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(entry.path(), dir).string()] = bytes.str();
  }
  return files;
}

namespace {

// A name missing from b or with different content is added during the walk over a; names only in b
// are added afterwards, so the list follows map order within each part. The lambda masks copies,
// so neither snapshot is changed. For "x.dbf" with content "ABCDEF", both sides become "A\0\0\0EF"
// before comparing.
std::vector<std::string> Compare(const Snapshot& a, const Snapshot& b, bool maskDates) {
  std::vector<std::string> differ;
  auto masked = [maskDates](const std::string& name, std::string bytes) {
    if (maskDates && name.size() > 4 && name.compare(name.size() - 4, 4, ".dbf") == 0 && bytes.size() > 4)
      bytes[1] = bytes[2] = bytes[3] = 0;
    return bytes;
  };
  for (const auto& [name, bytes] : a) {
    const auto it = b.find(name);
    if (it == b.end() || masked(name, bytes) != masked(name, it->second)) differ.push_back(name);
  }
  for (const auto& [name, bytes] : b) {
    if (a.count(name) == 0) differ.push_back(name);
  }
  return differ;
}

}  // namespace

std::vector<std::string> Differences(const Snapshot& a, const Snapshot& b) { return Compare(a, b, false); }

std::vector<std::string> CatalogDifferences(const Snapshot& a, const Snapshot& b) { return Compare(a, b, true); }

// Every call returns the same fixed fields, so any two conversions stamp identical times.
platform::LocalTime FixedClock::localTime() {
  return platform::LocalTime{2024, 5, 17, 10, 30, 15, 250, 5};
}

// An empty list means no difference was found.
std::vector<std::string> Verify(const std::string& dir) {
  return j2cb::VerifyDirectory(dir, ConversionCodePage());
}

}  // namespace veld::conversion::testing
