// Code pages on iconv: the Windows code page numbers mapped to iconv names, narrow/UTF-16
// conversion with replacement of what cannot be converted, and the code-page-1252 upper-casing.
// iconv descriptors are opened once per direction and code page and used under their own lock.
#include "platform/codepage.h"

#include <errno.h>
#include <iconv.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace veld::platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
const char* const kWideName = "UTF-16LE";

struct Converter {
  std::mutex mutex;
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  bool valid() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// The cached converter from one iconv name to another; never closed (the process may convert
// text while static objects are being destroyed).
Converter* converter(const std::string& from, const std::string& to) {
  static std::mutex cacheMutex;
  static auto* cache = new std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>>;
  std::lock_guard<std::mutex> g(cacheMutex);
  auto& slot = (*cache)[{from, to}];
  if (!slot) {
    slot = std::make_unique<Converter>();
    slot->cd = iconv_open(to.c_str(), from.c_str());
  }
  return slot->valid() ? slot.get() : nullptr;
}

// The code page a conversion really uses: 0 (the ANSI code page) and 3 (the thread's ANSI code
// page) stand for the default.
int resolve(int codePage) { return codePage == 0 || codePage == 3 ? defaultAnsiCodePage() : codePage; }

// Runs cd over in, passing every converted chunk to emit and calling onBad(in position) for each
// input position iconv refuses; onBad returns how many input bytes to skip (0 ends the run).
template <typename Emit, typename OnBad>
void runIconv(iconv_t cd, const char* in, size_t inLen, Emit emit, OnBad onBad) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char chunk[4096];
  char* ip = const_cast<char*>(in);
  size_t il = inLen;
  for (;;) {
    char* op = chunk;
    size_t ol = sizeof chunk;
    size_t r = il == 0 ? iconv(cd, nullptr, nullptr, &op, &ol) : iconv(cd, &ip, &il, &op, &ol);
    int err = errno;
    emit(chunk, static_cast<size_t>(op - chunk));
    if (r != static_cast<size_t>(-1)) {
      if (il == 0 && ip != nullptr) {
        ip = nullptr;  // one more round to flush a stateful encoder
        continue;
      }
      return;
    }
    if (err == E2BIG) continue;
    size_t skip = (err == EILSEQ || err == EINVAL) ? onBad(ip) : 0;
    if (skip == 0 || skip > il) return;
    ip += skip;
    il -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

int defaultAnsiCodePage() {
  const char* v = std::getenv("VELD_ANSI_CODEPAGE");
  if (v == nullptr || *v == '\0') return kCodePageUtf8;
  char* end = nullptr;
  long cp = std::strtol(v, &end, 10);
  if (*end != '\0' || cp <= 0 || cp > 65535 || codePageName(static_cast<int>(cp)).empty()) return kCodePageUtf8;
  return static_cast<int>(cp);
}

std::string codePageName(int codePage) {
  static const std::map<int, const char*> named = {
      {1200, "UTF-16LE"},     {1201, "UTF-16BE"},     {12000, "UTF-32LE"},    {12001, "UTF-32BE"},
      {20127, "ASCII"},       {20866, "KOI8-R"},      {21866, "KOI8-U"},      {10000, "MACINTOSH"},
      {20932, "EUC-JP"},      {51932, "EUC-JP"},      {51949, "EUC-KR"},      {54936, "GB18030"},
      {65000, "UTF-7"},       {65001, "UTF-8"},       {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
      {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
      {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"},
      {28605, "ISO-8859-15"},
  };
  auto it = named.find(codePage);
  if (it != named.end()) return it->second;
  // The OEM and ANSI code pages (437, 850, 874, 932, 936, 949, 950, 1250 to 1258, ...) carry their
  // number in their iconv name.
  if (codePage >= 37 && codePage <= 1361) return "CP" + std::to_string(codePage);
  return std::string();
}

bool narrowToWide(int codePage, const std::string& in, std::u16string* out) {
  out->clear();
  std::string name = codePageName(resolve(codePage));
  Converter* c = name.empty() ? nullptr : converter(name, kWideName);
  if (c == nullptr) return false;
  std::lock_guard<std::mutex> g(c->mutex);
  runIconv(
      c->cd, in.data(), in.size(),
      [out](const char* p, size_t n) {
        for (size_t i = 0; i + 1 < n; i += 2) {
          out->push_back(static_cast<char16_t>(static_cast<unsigned char>(p[i]) |
                                               static_cast<unsigned char>(p[i + 1]) << 8));
        }
      },
      [out](const char*) {
        out->push_back(kReplacement);
        return size_t{1};  // one replacement per refused byte
      });
  return true;
}

bool wideToNarrow(int codePage, const std::u16string& in, std::string* out) {
  out->clear();
  std::string name = codePageName(resolve(codePage));
  Converter* c = name.empty() ? nullptr : converter(kWideName, name);
  if (c == nullptr) return false;
  // Little-endian units with every unpaired surrogate replaced, so that iconv only ever refuses
  // characters the code page cannot hold.
  std::string units;
  units.reserve(in.size() * 2);
  for (size_t i = 0; i < in.size(); i++) {
    char16_t u = in[i];
    if (isHigh(u) && i + 1 < in.size() && isLow(in[i + 1])) {
      units.push_back(static_cast<char>(u & 0xFF));
      units.push_back(static_cast<char>(u >> 8));
      u = in[++i];
    } else if (isHigh(u) || isLow(u)) {
      u = kReplacement;
    }
    units.push_back(static_cast<char>(u & 0xFF));
    units.push_back(static_cast<char>(u >> 8));
  }
  const char* begin = units.data();
  const char* end = begin + units.size();
  std::lock_guard<std::mutex> g(c->mutex);
  runIconv(
      c->cd, begin, units.size(), [out](const char* p, size_t n) { out->append(p, n); },
      [out, end](const char* at) {
        out->push_back('?');
        bool pair = end - at >= 4 && isHigh(static_cast<char16_t>(static_cast<unsigned char>(at[0]) |
                                                                  static_cast<unsigned char>(at[1]) << 8));
        return size_t{pair ? 4u : 2u};
      });
  return true;
}

}  // namespace veld::platform
