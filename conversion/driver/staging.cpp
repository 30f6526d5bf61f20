// The staging folder: begin, commit with its manifest, roll forward, recovery and clean-up.
#include "conversion/driver/staging.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/posix_path.h"

namespace veld::conversion {

namespace {

using platform::Env;
using platform::SysError;

// The manifest's name. Its presence in the staging folder is what marks a conversion as committed,
// both for Recover and for Abandon.
constexpr const char* kManifest = "COMMIT";
// The manifest is first written under this name and then renamed to kManifest, so COMMIT only ever
// appears complete. Commit leaves both names out of the list of moves.
constexpr const char* kManifestTemp = "COMMIT.tmp";

// Together with kExtensions this gives the 12 × 5 = 60 file names that IsCatalogFile accepts.
const char* const kTables[] = {"administrativeInfo", "albumImagesTable", "albumTable",     "EXIFTable",
                               "keywordImagesTable", "keywordTable",     "managedFolderTable", "pathnameTable",
                               "ROFImagesTable",     "ROFTable",         "imageTable",     "propertiesTable"};
const char* const kExtensions[] = {".dbf", ".cdx", ".fpt", ".bak", ".fpk"};

// Strings of different lengths fail at once. Otherwise each byte pair is compared after tolower,
// so "ALBUMTABLE.DBF" matches "albumTable.dbf".
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Appends a backslash unless the path already ends in either separator. For example, "C:\cat"
// becomes "C:\cat\" and "C:/cat/" is left unchanged.
std::string WithSeparator(std::string dir) {
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  return dir;
}

// Turns a platform result other than ok into a StagingError that carries the operation and the
// system's text for the error.
void Check(SysError e, const std::string& what) {
  if (e != SysError::ok) throw StagingError(what + ": " + platform::sysErrorText(e));
}

// Every field ends in a NUL, which is the separator ReadManifest splits on.
void AddField(std::string* out, const std::string& field) {
  out->append(field);
  out->push_back('\0');
}

}  // namespace

// folder_ is built from dir_, so it depends on dir_ being declared before folder_ in the class.
Staging::Staging(const std::string& catalogDir)
    : dir_(WithSeparator(catalogDir)), folder_(dir_ + kFolderName + "\\") {}

// Dropping the watch unregisters it from the front Env. The last watch to go reinstalls the Env
// that was current before it.
Staging::~Staging() { watch_.reset(); }

bool Staging::IsCatalogFile(const std::string& fileName) {
  for (const char* table : kTables) {
    for (const char* ext : kExtensions) {
      if (EqualIgnoringCase(fileName, std::string(table) + ext)) return true;
    }
  }
  return false;
}

// Lists only regular files, in sorted order, because Commit binary-searches the result. Any error
// ends the loop and is thrown once the loop is over.
std::vector<std::string> Staging::FilesIn(const std::string& dir) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(platform::nativePath(dir), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  }
  if (ec) throw StagingError("cannot list " + dir + ": " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

// There are three outcomes. With no folder there is nothing to do. A folder with a readable COMMIT
// is rolled forward. A folder without COMMIT is an uncommitted leftover and is removed. A damaged
// COMMIT throws and leaves the folder untouched.
bool Staging::Recover() {
  Env* env = Env::current();
  if (!env->exists(folder_)) return false;
  Manifest m;
  if (env->exists(folder_ + kManifest)) {
    if (!ReadManifest(&m))
      throw StagingError(folder_ + kManifest + " is damaged: the interrupted conversion cannot be finished");
    RollForward(m);
    return true;
  }
  RemoveFolder();
  return false;
}

void Staging::Begin() {
  Env* env = Env::current();
  Check(env->createDirectory(folder_), "cannot create the staging folder " + folder_);
  // copied_ records exactly what this Begin copied; Commit later compares it with what the staging
  // folder holds.
  copied_.clear();
  watch_ = std::make_unique<WriteWatch>(folder_);
  for (const std::string& name : FilesIn(dir_)) {
    if (!IsCatalogFile(name)) continue;
    Check(env->copy(dir_ + name, folder_ + name, false), "cannot copy " + dir_ + name + " to the staging folder");
    copied_.push_back(name);
  }
}

void Staging::Commit(const std::string& sourcePath, const std::string& renamedSource) {
  // The failure is read before the watch is reset. Throwing here happens before any manifest
  // exists, so the folder stays uncommitted and Recover or Abandon discard it.
  std::string failure = watch_ ? watch_->failure() : std::string();
  watch_.reset();
  if (!failure.empty()) throw StagingError("the new catalog is incomplete: " + failure);
  Manifest m;
  // Every staged file except the manifest files becomes a move. Filtering keeps FilesIn's sorted
  // order, which the binary_search below relies on.
  for (std::string& name : FilesIn(folder_)) {
    if (name != kManifest && name != kManifestTemp) m.moves.push_back(std::move(name));
  }
  // Example: Begin copied a.dbf, a.cdx and b.bak, and the folder now holds a.dbf and a.cdx. Then
  // b.bak becomes the only removal.
  for (const std::string& name : copied_) {
    if (!std::binary_search(m.moves.begin(), m.moves.end(), name)) m.removals.push_back(name);
  }
  m.sourceFrom = sourcePath;
  m.sourceTo = renamedSource;
  // Once this returns, the commit holds. If RollForward fails after this point, COMMIT stays
  // behind for Recover to finish.
  WriteManifest(m);
  RollForward(m);
}

// For one move a.dbf and one removal b.bak the text is M␀a.dbf␀R␀b.bak␀S␀from␀to␀E␀.
void Staging::WriteManifest(const Manifest& m) {
  std::string text;
  for (const std::string& name : m.moves) {
    AddField(&text, "M");
    AddField(&text, name);
  }
  for (const std::string& name : m.removals) {
    AddField(&text, "R");
    AddField(&text, name);
  }
  AddField(&text, "S");
  AddField(&text, m.sourceFrom);
  AddField(&text, m.sourceTo);
  AddField(&text, "E");

  Env* env = Env::current();
  const std::string temp = folder_ + kManifestTemp;
  {
    platform::OpenOptions o;
    o.disposition = platform::Disposition::createAlways;
    o.share = platform::ShareMode::exclusive;
    std::unique_ptr<platform::File> f;
    Check(env->open(temp, o, &f), "cannot create " + temp);
    Check(f->write(0, text.data(), text.size()), "cannot write " + temp);
    Check(f->flush(), "cannot flush " + temp);
  }
  Check(env->rename(temp, folder_ + kManifest), "cannot commit " + folder_ + kManifest);
}

// Returns true only when the final field is "E". It returns false on an open or length failure, a
// file over 64 MiB, a short read, trailing bytes without a NUL, an unknown kind or missing
// arguments.
bool Staging::ReadManifest(Manifest* m) {
  Env* env = Env::current();
  platform::OpenOptions o;
  o.access = platform::Access::read;
  std::unique_ptr<platform::File> f;
  uint64_t length = 0;
  if (env->open(folder_ + kManifest, o, &f) != SysError::ok || f->length(&length) != SysError::ok ||
      length > (64u << 20))
    return false;
  std::string text(size_t(length), '\0');
  size_t got = 0;
  if (f->read(0, text.data(), text.size(), &got) != SysError::ok || got != text.size()) return false;

  std::vector<std::string> fields;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = text.find('\0', begin);
    if (end == std::string::npos) return false;
    fields.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& kind = fields[i];
    const size_t args = kind == "S" ? 2 : kind == "E" ? 0 : 1;
    // Rejects a record whose last argument would lie past the end. For example, fields ["M"] gives
    // 0 + 1 >= 1, so the manifest is rejected.
    if (i + args >= fields.size() && kind != "E") return false;
    if (kind == "M") m->moves.push_back(fields[++i]);
    else if (kind == "R") m->removals.push_back(fields[++i]);
    else if (kind == "S") {
      m->sourceFrom = fields[++i];
      m->sourceTo = fields[++i];
    } else if (kind == "E") return i + 1 == fields.size();
    else return false;
  }
  // This is reached when the fields run out without an "E", including an empty file.
  return false;
}

// Every step checks before acting, so running it again after an interruption only finishes what is
// left. Names containing a separator are rejected, which keeps every move and removal inside dir_.
void Staging::RollForward(const Manifest& m) {
  Env* env = Env::current();
  for (const std::string& name : m.moves) {
    if (name.find_first_of("/\\") != std::string::npos) throw StagingError("bad name in the manifest: " + name);
    // A file already moved by an earlier, interrupted roll-forward is no longer staged.
    if (env->exists(folder_ + name)) Check(env->rename(folder_ + name, dir_ + name), "cannot move " + name + " into place");
  }
  for (const std::string& name : m.removals) {
    if (name.find_first_of("/\\") != std::string::npos) throw StagingError("bad name in the manifest: " + name);
    // A file that is already gone is skipped, so a repeated roll-forward does not fail here.
    if (env->exists(dir_ + name)) Check(env->remove(dir_ + name), "cannot remove " + dir_ + name);
  }
  // The old catalog is renamed after the new one is in place; a failed rename (a target in a
  // directory that does not exist) leaves it where it is, and is not an error.
  if (!m.sourceFrom.empty() && env->exists(m.sourceFrom)) env->rename(m.sourceFrom, m.sourceTo);
  // COMMIT is removed before the folder. If RemoveFolder then fails, the leftover folder is
  // treated as uncommitted and Recover removes it instead of rolling forward again.
  Check(env->remove(folder_ + kManifest), "cannot remove " + folder_ + kManifest);
  RemoveFolder();
}

void Staging::RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(platform::nativePath(folder_), ec);
  if (ec) throw StagingError("cannot remove the staging folder " + folder_ + ": " + ec.message());
}

// Errors from remove_all are swallowed through ec.
void Staging::Abandon() noexcept {
  watch_.reset();
  // A committed catalog is never thrown away: the next conversion finishes moving it into place.
  if (Env::current()->exists(folder_ + kManifest)) return;
  std::error_code ec;
  std::filesystem::remove_all(platform::nativePath(folder_), ec);
}

}  // namespace veld::conversion
