// The comparison's frame: indexes over both catalogs, the text rules, the difference lines, and
// the order of the checks.
#include "tools/veld-j2cb/compare.h"

#include <cstdio>

#include "conversion/driver/decode_text.h"
#include "platform/codepage.h"

namespace veld::j2cb {

namespace {
// Differ keeps at most this many lines. Each later one only adds to suppressed_, and Run then
// appends one "... and N more differences" line, so Run can return 201 lines.
constexpr size_t kMaxLines = 200;
}

// The zero unit is cut first, then the length. A 300-unit text with a zero at unit 10 keeps 10
// units; without a zero it keeps its first 260.
std::u16string StoredText(std::u16string text) {
  const size_t zero = text.find(u'\0');
  if (zero != std::u16string::npos) text.resize(zero);
  if (text.size() > 260) text.resize(260);
  return text;
}

// Only ASCII A to Z are lowered. Any other letter keeps its case, so two paths that differ only in
// the case of such a letter still compare as different.
std::u16string FoldCase(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  return text;
}

// Only the directory is cut to 260 units; the file name is appended whole. "C:\Pics\a.jpg" stays
// as it is, and a bare "a.jpg" with no separator becomes "\a.jpg".
std::u16string StoredPath(const std::u16string& path) {
  const size_t separator = path.find_last_of(u"\\/");
  std::u16string dir = separator == std::u16string::npos ? u"" : path.substr(0, separator + 1);
  if (dir.empty() || dir.back() != u'\\') dir += u'\\';
  return StoredText(dir) + (separator == std::u16string::npos ? path : path.substr(separator + 1));
}

// Directories are stored in the letter case they were first met in, while file names must match
// exactly. A path with no backslash is returned unchanged.
std::u16string FoldDirectory(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? path : FoldCase(path.substr(0, slash + 1)) + path.substr(slash + 1);
}

// Converts the text to UTF-8 for the difference lines.
std::string Printable(const std::u16string& text) {
  std::string out;
  platform::wideToNarrow(platform::kCodePageUtf8, text, &out);
  return out;
}

// Builds every lookup the checks share. listed_ holds each report example as (kind, table, source
// ID, field), so Listed is a single set lookup.
Comparison::Comparison(const OldCatalog& old, const NewCatalog& now, const conversion::ConversionReport& report,
                       int32_t codePage)
    : old_(old), now_(now), codePage_(codePage) {
  for (int kind = 0; kind < conversion::ConversionReport::kKindCount; ++kind) {
    for (const conversion::Alteration& a : report.examples(conversion::ConversionReport::Kind(kind)))
      listed_.emplace(kind, a.table, a.sourceID, a.field);
  }
  // emplace keeps the first row of a repeated identifier, so later rows with the same ID are never
  // found through these indexes.
  for (size_t i = 0; i < old.paths.size(); ++i) oldPaths_.emplace(old.paths[i].pathnameID, i);
  for (size_t i = 0; i < old.images.size(); ++i) oldImages_.emplace(old.images[i].imageID, i);
  for (size_t i = 0; i < old.keywords.size(); ++i) oldKeywords_.emplace(old.keywords[i].keywordID, i);
  for (const NewPath& p : now.paths) newPaths_.emplace(p.pathID, p.path);
  // A new image is keyed by its directory text plus its file name, folded. An image whose pathID
  // has no path row is keyed by its file name alone, and when two images fold to the same path the
  // first one keeps the key.
  for (const NewImage& image : now.images) {
    const auto dir = newPaths_.find(image.pathID);
    const std::u16string path = (dir == newPaths_.end() ? u"" : dir->second) + image.fileName;
    newImagesByPath_.emplace(FoldCase(path), image.imageID);
  }
}

// The order of the checks matters. Images fills imageRowTargets_, which Exif reads. Keywords fills
// keywordTargets_, which its own parent check and KeywordImages read.
std::vector<std::string> Comparison::Run() {
  if (now_.vacuum != old_.vacuumNeeded)
    Differ("administrativeInfo: vacuum " + std::to_string(now_.vacuum) + ", expected " +
           std::to_string(old_.vacuumNeeded));
  Images();
  Paths();
  Folders();
  Exif();
  Albums();
  AlbumImages();
  Keywords();
  KeywordImages();
  // Appended after every check so that the count of suppressed lines is final.
  if (suppressed_ > 0) differences_.push_back("... and " + std::to_string(suppressed_) + " more differences");
  return differences_;
}

std::u16string Comparison::Decode(const std::string& narrow) const {
  return conversion::DecodeText(narrow, codePage_);
}

// Used for EXIF make and model, which keep their apostrophes (Apostrophes::kKeep), unlike the
// other texts.
std::u16string Comparison::DecodeCamera(const std::string& narrow) const {
  return conversion::DecodeText(narrow, codePage_, conversion::Apostrophes::kKeep);
}

// The narrow pathname and file name are joined before decoding, so they are decoded as one text.
// Only the first pathname row of the ID is used.
bool Comparison::SourcePath(const OldImage& image, std::u16string* path) const {
  const auto dir = oldPaths_.find(image.pathnameID);
  if (dir == oldPaths_.end()) return false;
  *path = Decode(old_.paths[dir->second].pathname + image.fileName);
  return true;
}

// Returns 0 when the source ID is unknown, when its first row has no pathname row, or when no new
// image has that folded stored path.
int32_t Comparison::TargetImage(int32_t sourceImageID) const {
  const auto row = oldImages_.find(sourceImageID);
  std::u16string path;
  if (row == oldImages_.end() || !SourcePath(old_.images[row->second], &path)) return 0;
  const auto found = newImagesByPath_.find(FoldCase(StoredPath(path)));
  return found == newImagesByPath_.end() ? 0 : found->second;
}

int32_t Comparison::TargetKeyword(int32_t sourceKeywordID) const {
  const auto found = keywordTargets_.find(sourceKeywordID);
  return found == keywordTargets_.end() ? 0 : found->second;
}

bool Comparison::Listed(conversion::ConversionReport::Kind kind, const std::string& table, int32_t sourceID,
                        const std::string& field) const {
  return listed_.count({int(kind), table, sourceID, field}) > 0;
}

// A stored text is accepted when it equals the source, or when it equals the cut form and the
// report lists kTextCut there. For example, a 300-unit source stored as its first 260 units passes
// only if listed; any other stored text is reported with the source as the expected value.
void Comparison::StoredField(const std::string& what, const char* table, int32_t sourceID, const char* field,
                      const std::u16string& source, const std::u16string& stored) {
  if (stored == source) return;
  const std::u16string cut = StoredText(source);
  if (stored == cut && Listed(conversion::ConversionReport::kTextCut, table, sourceID, field)) return;
  Field(what, field, source, stored);
}

// Accepted when the stored value equals the expected one and that one is nonzero, the source was
// 0, or the report lists the missing reference. A source reference of 7 with no target, stored as
// 0 but not listed, gives "field 7 written as 0, which the report does not list". A stored value
// other than the expected one gives a Field line.
void Comparison::Reference(const std::string& what, const char* table, int32_t sourceID, const char* field,
                           int32_t sourceReference, int32_t expected, int32_t stored) {
  if (stored == expected && (expected != 0 || sourceReference == 0 ||
                             Listed(conversion::ConversionReport::kMissingReference, table, sourceID, field)))
    return;
  if (stored == expected) {
    Differ(what + ": " + field + " " + std::to_string(sourceReference) +
           " written as 0, which the report does not list");
    return;
  }
  Field(what, field, expected, stored);
}

void Comparison::Differ(const std::string& line) {
  if (differences_.size() < kMaxLines) differences_.push_back(line);
  else ++suppressed_;
}

namespace {
std::string Text(int32_t v) { return std::to_string(v); }
// %.17g prints enough significant digits that two different doubles never print alike.
std::string Text(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}
std::string Text(const std::u16string& v) { return "\"" + Printable(v) + "\""; }
}  // namespace

template <typename T>
void Comparison::Field(const std::string& what, const char* field, const T& expected, const T& actual) {
  if (!(expected == actual)) Differ(what + ": " + field + " " + Text(actual) + ", expected " + Text(expected));
}

// Field is defined only in this file but is called from the album, image and keyword checks, so
// these three instantiations must exist here for those files to link.
template void Comparison::Field(const std::string&, const char*, const int32_t&, const int32_t&);
template void Comparison::Field(const std::string&, const char*, const double&, const double&);
template void Comparison::Field(const std::string&, const char*, const std::u16string&, const std::u16string&);

}  // namespace veld::j2cb
