// Key production speed: nanoseconds per key for "STR(albumID,11,0) + STR(imageID,11,0)", "imageID"
// and "Date" over ten million records, each next to a hand-written function producing the same
// bytes from the same record buffer (the floor), and their ratio (goal: within 3x).
// Records come from a ring of prepared record images the handle's buffer is pointed at in turn,
// so both sides measure key production only.
#include "bench/release_only.h"
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

// Each side produces ten million keys.
constexpr long kRecords = 10000000;
// Record i uses ring[i % 4096], so both sides walk the same records in the same order.
constexpr size_t kRing = 4096;

struct Layout {
  unsigned album, image, date;  // field offsets
};

// Floors: the key bytes written directly from the record.
int floorPair(const char* record, const Layout& at, char* out) {
  // Writes two 11-character decimal fields, right-justified and space-padded: album 42 gives nine
  // spaces, then "42". Widening to 64 bits keeps the negation of INT32_MIN from overflowing.
  int32_t values[2];
  std::memcpy(&values[0], record + at.album, 4);
  std::memcpy(&values[1], record + at.image, 4);
  for (int k = 0; k < 2; ++k) {
    char* field = out + 11 * k;
    int64_t v = values[k];
    const bool negative = v < 0;
    uint64_t m = negative ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    int i = 11;
    do {
      field[--i] = static_cast<char>('0' + m % 10);
      m /= 10;
    } while (m != 0);
    if (negative) field[--i] = '-';
    while (i > 0) field[--i] = ' ';
  }
  return 22;
}

int floorInt(const char* record, const Layout& at, char* out) {
  uint32_t v;
  std::memcpy(&v, record + at.image, 4);
  // Flipping the sign bit and writing big-endian makes byte order follow signed order: -1
  // (0xFFFFFFFF) becomes 7F FF FF FF, and 0 becomes 80 00 00 00.
  v ^= 0x80000000u;
  out[0] = static_cast<char>(v >> 24);
  out[1] = static_cast<char>(v >> 16);
  out[2] = static_cast<char>(v >> 8);
  out[3] = static_cast<char>(v);
  return 4;
}

int floorDouble(const char* record, const Layout& at, char* out) {
  uint64_t bits;
  std::memcpy(&bits, record + at.date, 8);
  // Negative zero is turned into positive zero so that both zeros give the same key.
  if (bits == (uint64_t{1} << 63)) bits = 0;
  // Negative values have all bits inverted and others get the sign bit set, then the result is
  // written big-endian: 1.0 (0x3FF0…) becomes BF F0 00 ….
  bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  for (int i = 7; i >= 0; --i, bits >>= 8) out[i] = static_cast<char>(bits);
  return 8;
}

using Floor = int (*)(const char*, const Layout&, char*);

struct Result {
  double engineNs, floorNs;
  bool same;
};

// First checks every ring record for identical key bytes and length on both sides, then times the
// engine's loop and the floor's loop over the same sequence of records.
Result run(DATA4* data, EXPR4* expr, const std::vector<std::vector<char>>& ring, const Layout& at, Floor floor) {
  EXPR4KEYINFO info;
  if (expr4keyInfo(expr, &info) != 0) std::abort();
  // The handle's own buffer is put back at the end, since the loops point it into the ring.
  char* saved = data->record;
  bool same = true;
  for (const auto& rec : ring) {  // both sides give the same bytes
    // The expression reads the record through the handle, so pointing the buffer here selects
    // which record is keyed.
    data->record = const_cast<char*>(rec.data());
    char* key = nullptr;
    char out[64];
    const int n = expr4keyWith(expr, &key, &info);
    same = same && n == floor(rec.data(), at, out) && std::memcmp(key, out, static_cast<size_t>(n)) == 0;
  }
  using Clock = std::chrono::steady_clock;
  unsigned sum = 0;
  auto start = Clock::now();
  for (long i = 0; i < kRecords; ++i) {
    data->record = const_cast<char*>(ring[static_cast<size_t>(i) % kRing].data());
    char* key = nullptr;
    const int n = expr4keyWith(expr, &key, &info);
    // Adding the last key byte to sum makes each key's result used.
    sum += static_cast<unsigned char>(key[n - 1]);
  }
  const double engineNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kRecords;
  start = Clock::now();
  for (long i = 0; i < kRecords; ++i) {
    data->record = const_cast<char*>(ring[static_cast<size_t>(i) % kRing].data());
    char out[64];
    const int n = floor(data->record, at, out);
    sum += static_cast<unsigned char>(out[n - 1]);
  }
  const double floorNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kRecords;
  data->record = saved;
  if (sum == 1) std::puts("");  // keeps the loops from being optimised away
  return {engineNs, floorNs, same};
}

}  // namespace

int main() {
  if (veld::bench::refusesDebugBuild("expr4_bench")) return 1;
  char pattern[] = "/tmp/veld-expr4-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  CODE4 c4{};
  // noThreads is set before code4init; the other settings come after it.
  c4.noThreads = 1;
  if (code4init(&c4) != 0) return 1;
  c4.errOff = 1;
  c4.log = 0;
  c4.compatibility = 30;
  char imageName[] = "IMAGEID", albumName[] = "ALBUMID", dateName[] = "DATE";
  const FIELD4INFO fields[] = {{imageName, 'I', 4, 0, 0}, {albumName, 'I', 4, 0, 0}, {dateName, 'B', 8, 0, 0},
                               {nullptr, 0, 0, 0, 0}};
  DATA4* data = d4create(&c4, (dir + "/images.dbf").c_str(), fields, nullptr);
  if (data == nullptr) return 1;
  const Layout at{d4field(data, "ALBUMID")->offset, d4field(data, "IMAGEID")->offset, d4field(data, "DATE")->offset};

  std::mt19937 rng(12345);
  // Each image is one byte wider than the record and starts as spaces; only the three field
  // offsets are overwritten.
  std::vector<std::vector<char>> ring(kRing, std::vector<char>(static_cast<size_t>(d4recWidth(data)) + 1, ' '));
  for (auto& rec : ring) {
    // Albums stay below 100,000 and images below two billion, both non-negative within 32 bits;
    // dates fall from 36,000 to 46,000.
    const int32_t album = static_cast<int32_t>(rng() % 100000), image = static_cast<int32_t>(rng() % 2000000000);
    const double date = 36000 + static_cast<double>(rng() % 10000000) / 1000;
    std::memcpy(rec.data() + at.album, &album, 4);
    std::memcpy(rec.data() + at.image, &image, 4);
    std::memcpy(rec.data() + at.date, &date, 8);
  }

  std::printf("key production over %ld records (ns per key)\n", kRecords);
  std::printf("%-40s %10s %10s %8s\n", "expression", "engine", "floor", "ratio");
  bool ok = true;
  const struct {
    const char* text;
    Floor floor;
  } workloads[] = {{"STR(albumID,11,0) + STR(imageID,11,0)", floorPair}, {"imageID", floorInt}, {"Date", floorDouble}};
  for (const auto& w : workloads) {
    EXPR4* expr = expr4parse(data, w.text);
    if (expr == nullptr) return 1;
    const Result r = run(data, expr, ring, at, w.floor);
    std::printf("%-40s %10.2f %10.2f %7.2fx%s\n", w.text, r.engineNs, r.floorNs, r.engineNs / r.floorNs,
                r.same ? "" : "  (KEYS DIFFER)");
    ok = ok && r.same;
    expr4free(expr);
  }
  d4close(data);
  code4initUndo(&c4);
  std::error_code ignored;
  // Removes the temporary folder; errors are ignored.
  std::filesystem::remove_all(dir, ignored);
  return ok ? 0 : 1;
}
