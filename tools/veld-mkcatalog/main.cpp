// veld-mkcatalog: writes an old photo catalog "ImageCatalog.mdb" (Jet 4, password-protected) into a
// directory, from a seeded random generator or from a JSON description.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/codepage.h"
#include "tools/cli/cli.h"
#include "tools/veld-mkcatalog/jet_writer.h"
#include "tools/veld-mkcatalog/json_catalog.h"
#include "tools/veld-mkcatalog/random_catalog.h"

namespace {

// The tool's name and its help text, passed to the cli helpers for standard options, usage errors
// and failure lines.
constexpr veld::cli::Tool kTool{"veld-mkcatalog", R"(Usage: veld-mkcatalog DIR [OPTION]...

Options: [--images N] [--seed S] [--awkward] [--json FILE] [--password P] [--dirs N] [--albums N]
  [--album-images N] [--keywords N] [--keyword-images N] [--exif N] [--folders N]
  [--duplicate-paths] [--duplicate-album-titles]

Writes DIR/ImageCatalog.mdb, a Jet 4 database with the tables of an old photo catalog
(imageTable, pathnameTable, administrativeInfo, managedFolderTable, EXIFTable, albumTable,
albumImagesTable, originalTable, keywordTable, keywordImagesTable) and their ID indexes.

Random catalog (default): --images N (default 1000) images; unless given, about one directory per
10 images, one album per 100 images with 100 images each, one keyword per 50 images, three
keyword images and half an EXIF row per image, three managed folders. The same options and
--seed S (default 1) always give the same file.
  --awkward                 mix in cases a conversion must survive: ">" in names, accents, CJK and
                            characters outside the basic plane, names longer than 32 and 260 UTF-16
                            units, an album title cut at 260 units in the middle of the albums, a
                            keyword title over 260 units, repeated keyword titles, two albums and
                            two keywords with empty titles, a managed folder without pathname row,
                            keywords whose parent comes later, album images and covers of images
                            that do not exist, NULL text
  --duplicate-paths         two images with the same path (the conversion stops, unless
                            veld-j2cb convert --merge-duplicates)
  --duplicate-album-titles  two albums with the same title (likewise)

JSON catalog: --json FILE reads
  { "password": "...", "creationDate": 38143.5,
    "tables": { "imageTable": [ { "imageID": 1, "pathnameID": 1, "fileName": "a.jpg",
                                  "fileSysModificationDate": 38143.5, ... } ],
                "pathnameTable": [ { "pathnameID": 1, "pathname": "C:\\Photos\\" } ], ... } }
  Tables left out are empty; columns left out or null are NULL. Long and Integer columns take
  integers, Yes/No true/false, Date/Time OLE date numbers (days since 1899-12-30), Text and Memo
  strings. "password" and "creationDate" are optional.

--password P sets the database password (at most 20 characters; default "Tq4mWz8Rn", the
converter's); an empty P writes a catalog without password. Text, names and paths are Memo columns
(so they may exceed 255 characters); the EXIF camera make and model are Text(255).

Exit status: 0 written, 1 failure (one line naming the file and the cause), 2 usage error.
)"};

// A command-line argument the tool does not take.
struct UsageProblem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Rejects text where nothing was parsed or anything follows the number, such as "", "12x" or
// "1.5".
size_t Count(const char* text) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0') throw UsageProblem(std::string("not a number: ") + text);
  return size_t(v);
}

// Converts UTF-8 command-line text, so a password may hold non-ASCII characters.
std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  veld::platform::narrowToWide(veld::platform::kCodePageUtf8, utf8, &out);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veld::mkcatalog;
  // A non-negative result means the standard option was answered, and that result becomes the exit
  // status.
  if (const int answered = veld::cli::StandardOption(kTool, argc, argv); answered >= 0) return answered;
  std::string dir, jsonPath;
  try {
    // Used unless --password or the JSON "password" member overrides it. The JSON value wins when
    // both are given.
    std::u16string password = u"Tq4mWz8Rn";
    RandomOptions random;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // Consumes the next argument as this option's value by advancing i.
      auto value = [&]() -> const char* {
        if (i + 1 >= argc) throw UsageProblem(arg + " needs a value");
        return argv[++i];
      };
      if (arg == "--images") random.images = Count(value());
      else if (arg == "--seed") random.seed = Count(value());
      else if (arg == "--awkward") random.awkward = true;
      else if (arg == "--json") jsonPath = value();
      else if (arg == "--password") password = Wide(value());
      else if (arg == "--dirs") random.dirs = Count(value());
      else if (arg == "--albums") random.albums = Count(value());
      else if (arg == "--album-images") random.albumImages = Count(value());
      else if (arg == "--keywords") random.keywords = Count(value());
      else if (arg == "--keyword-images") random.keywordImages = Count(value());
      else if (arg == "--exif") random.exif = Count(value());
      else if (arg == "--folders") random.folders = Count(value());
      else if (arg == "--duplicate-paths") random.duplicatePaths = true;
      else if (arg == "--duplicate-album-titles") random.duplicateAlbumTitles = true;
      else if (!arg.empty() && arg[0] != '-' && dir.empty()) dir = arg;
      else throw UsageProblem("unknown argument " + arg);
    }
    if (dir.empty()) throw UsageProblem("no directory given");
    // An unset --dirs compares unequal to zero. An explicit 0 is refused because the random
    // catalog uses the directory count as a divisor.
    if (random.dirs == size_t{0}) throw UsageProblem("--dirs must be at least 1");
    WriteOptions options;
    options.password = password;
    // Derived from the seed so the same options give the same file. With seed 1 this is 39001.25,
    // and seed 1001 gives the same value.
    options.creationDate = 39000.25 + double(random.seed % 1000);
    std::unique_ptr<CatalogSource> source;
    if (!jsonPath.empty()) {
      std::ifstream in(jsonPath, std::ios::binary);
      // The NotAFile cause is reported before the stream state, so its more specific message takes
      // precedence.
      if (const std::string why = veld::cli::NotAFile(jsonPath); !why.empty())
        return veld::cli::Failure(kTool.name, jsonPath, why);
      if (!in) return veld::cli::Failure(kTool.name, jsonPath, "cannot be read");
      std::stringstream text;
      text << in.rdbuf();
      std::unique_ptr<JsonCatalog> json;
      // JSON errors are reported against the JSON file rather than the output directory.
      try {
        json = std::make_unique<JsonCatalog>(text.str());
      } catch (const std::exception& e) {
        return veld::cli::Failure(kTool.name, jsonPath, e.what());
      }
      if (json->password) options.password = *json->password;
      if (json->creationDate) options.creationDate = *json->creationDate;
      source = std::move(json);
    } else {
      source = std::make_unique<RandomCatalog>(random);
    }
    std::filesystem::create_directories(dir);
    const std::filesystem::path target = std::filesystem::path(dir) / "ImageCatalog.mdb";
    // Writing to a separate name first means ImageCatalog.mdb only appears through the rename,
    // after WriteJetDatabase has returned. A failed write leaves at most the .partial file.
    const std::filesystem::path partial = std::filesystem::path(dir) / "ImageCatalog.mdb.partial";
    const auto start = std::chrono::steady_clock::now();
    WriteJetDatabase(partial.string(), *source, options);
    std::filesystem::rename(partial, target);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Reports the size of the renamed file and the time spent writing and renaming.
    std::printf("wrote %s (%ju bytes) in %.2f s\n", target.c_str(), uintmax_t(std::filesystem::file_size(target)),
                seconds);
    return 0;
  } catch (const UsageProblem& e) {
    return veld::cli::UsageError(kTool, e.what());
  } catch (const std::filesystem::filesystem_error& e) {
    // Filesystem errors name the path they carry, not necessarily DIR.
    return veld::cli::Failure(kTool.name, e.path1().string(), e.code().message());
  } catch (const std::exception& e) {
    return veld::cli::Failure(kTool.name, dir, e.what());
  }
}
