// Reading and writing the Jet header page: the RC4 mask over the header block, the password mask
// derived from the creation date, and the per-page encoding of files with a page key.
#include "conversion/source_catalog/jet_header.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace veld::source::jet {
namespace {

constexpr uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr size_t kBlockStart = 0x18;
constexpr size_t kJet4BlockLength = 128;
constexpr size_t kJet3BlockLength = 126;
constexpr size_t kCodePageAt = 0x3C;
constexpr size_t kPageKeyAt = 0x3E;
constexpr size_t kPasswordAt = 0x42;
constexpr size_t kCreationDateAt = 0x72;
constexpr char kSignature[] = "Standard Jet DB";

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The four bytes XORed over the Jet 4 password: the creation date truncated toward zero, as int32.
std::array<uint8_t, 4> PasswordMask(double date) {
  int32_t whole = 0;
  if (std::isfinite(date) && date > -2147483648.0 && date < 2147483648.0) whole = static_cast<int32_t>(date);
  uint32_t u = static_cast<uint32_t>(whole);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

}  // namespace

void Rc4Apply(const uint8_t* key, size_t keyLength, uint8_t* data, size_t n) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % keyLength]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  for (size_t k = 0, i = 0, j = 0; k < n; ++k) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[k] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

bool ParseJetHeader(const uint8_t* page, size_t size, JetHeader* header, std::string* error) {
  if (size < kHeaderBytesNeeded) {
    *error = "file too short for a Jet header";
    return false;
  }
  if (page[0] != 0 || std::memcmp(page + 4, kSignature, sizeof kSignature) != 0) {
    *error = "not a Jet database (no \"Standard Jet DB\" signature)";
    return false;
  }
  if (page[0x14] > 1) {
    *error = "unsupported database engine version " + std::to_string(page[0x14]);
    return false;
  }
  JetHeader h;
  h.version = page[0x14] == 0 ? 3 : 4;
  h.pageSize = h.version == 3 ? kJet3PageSize : kJet4PageSize;
  const size_t blockLength = h.version == 3 ? kJet3BlockLength : kJet4BlockLength;
  std::vector<uint8_t> plain(kBlockStart + kJet4BlockLength);
  std::memcpy(plain.data(), page, plain.size());
  Rc4Apply(kHeaderKey, sizeof kHeaderKey, plain.data() + kBlockStart, blockLength);
  h.codePage = uint16_t(plain[kCodePageAt] | plain[kCodePageAt + 1] << 8);
  h.pageKey = ReadU32(&plain[kPageKeyAt]);
  if (h.version == 3) {
    for (size_t i = 0; i < kMaxPasswordChars && plain[kPasswordAt + i] != 0; ++i)
      h.password.push_back(char16_t(plain[kPasswordAt + i]));
  } else {
    std::memcpy(&h.creationDate, &plain[kCreationDateAt], sizeof h.creationDate);
    const auto mask = PasswordMask(h.creationDate);
    for (size_t i = 0; i < kMaxPasswordChars; ++i) {
      const uint8_t lo = plain[kPasswordAt + 2 * i] ^ mask[(2 * i) % 4];
      const uint8_t hi = plain[kPasswordAt + 2 * i + 1] ^ mask[(2 * i + 1) % 4];
      const char16_t c = char16_t(lo | hi << 8);
      if (c == 0) break;
      h.password.push_back(c);
    }
  }
  *header = h;
  return true;
}

void DecodePage(uint8_t* page, size_t pageSize, uint32_t pageKey, uint32_t pageNumber) {
  const uint32_t k = pageKey ^ pageNumber;
  const uint8_t key[4] = {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)};
  Rc4Apply(key, sizeof key, page, pageSize);
}

void WriteJet4Header(const JetHeader& header, uint8_t* page) {
  static constexpr uint8_t kBlockConstant[24] = {0, 1, 0, 0, 1, 1, 0, 0, 2, 0, 0, 0,
                                                 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
  page[1] = 1;
  std::memcpy(page + 4, kSignature, sizeof kSignature);
  page[0x14] = 1;
  std::memcpy(page + kBlockStart, kBlockConstant, sizeof kBlockConstant);
  page[kCodePageAt] = uint8_t(header.codePage);
  page[kCodePageAt + 1] = uint8_t(header.codePage >> 8);
  const auto mask = PasswordMask(header.creationDate);
  for (size_t i = 0; i < 2 * kMaxPasswordChars; ++i) {
    const char16_t c = i / 2 < header.password.size() ? header.password[i / 2] : 0;
    const uint8_t b = i % 2 == 0 ? uint8_t(c) : uint8_t(c >> 8);
    page[kPasswordAt + i] = b ^ mask[i % 4];
  }
  static constexpr uint8_t kConstant6A[4] = {0xAA, 0x21, 0, 0};
  static constexpr uint8_t kSortOrder[4] = {0x09, 0x04, 0, 0};
  std::memcpy(page + 0x6A, kConstant6A, 4);
  std::memcpy(page + 0x6E, kSortOrder, 4);
  std::memcpy(page + kCreationDateAt, &header.creationDate, sizeof header.creationDate);
  Rc4Apply(kHeaderKey, sizeof kHeaderKey, page + kBlockStart, kJet4BlockLength);
  static constexpr uint8_t kConstant98[4] = {0x54, 0x06, 0, 0};
  std::memcpy(page + 0x98, kConstant98, 4);
  std::memcpy(page + 0x9C, "4.0", 4);
}

}  // namespace veld::source::jet
