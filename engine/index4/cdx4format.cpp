// Reading and writing .cdx header images (tag directory and tag headers) and their expression
// areas; the checks that make a header usable before any node is read.
#include "engine/index4/cdx4format.h"

#include "engine/code4/code4.h"

namespace {

// Byte offsets inside the 512-byte header. Bytes 16-27 are the block-size extension, which decode
// reads only when the value at 16 equals kCdx4ExtMagic.
constexpr unsigned kOffExt = 16;
constexpr unsigned kOffBlockSize = 20;
constexpr unsigned kOffMultiplier = 24;
constexpr unsigned kOffCollation = 494;
constexpr unsigned kOffDescending = 502;
constexpr unsigned kOffFilterPos = 504;
constexpr unsigned kOffFilterLen = 506;
constexpr unsigned kOffExprPos = 508;
constexpr unsigned kOffExprLen = 510;
// Largest block size a decoded extension may declare. Together with the multiple-of-512 rule this
// allows 64 sizes, from 512 to 32768.
constexpr uint32_t kMaxBlockSize = 32768;

}  // namespace

int cdx4headerDecode(CDX4HEADER* h, const uint8_t* image) {
  // Zeroing first means a header without the extension keeps blockSize and multiplier at 0;
  // cdx4multiplier then answers 1 from extMagic alone.
  std::memset(h, 0, sizeof *h);
  h->root = cdx4get32(image);
  h->freeList = cdx4get32(image + 4);
  h->version = cdx4get32be(image + 8);
  h->keyLen = cdx4get16(image + 12);
  h->typeCode = image[14];
  h->signature = image[15];
  h->extMagic = cdx4get32(image + kOffExt);
  if (h->extMagic == kCdx4ExtMagic) {
    h->blockSize = cdx4get32(image + kOffBlockSize);
    h->multiplier = cdx4get32(image + kOffMultiplier);
    // multiplier == 0 is tested first, and || stops there, so the later % h->multiplier never
    // divides by zero. For example, block size 4096 with multiplier 8 passes, while multiplier 3
    // fails because 4096 % 3 != 0.
    if (h->multiplier == 0 || h->multiplier > 1024 || h->blockSize < kCdx4Block ||
        h->blockSize > kMaxBlockSize || h->blockSize % kCdx4Block != 0 || h->blockSize % h->multiplier != 0)
      return E4_INDEX;
  }
  std::memcpy(h->collation, image + kOffCollation, sizeof h->collation);
  h->descending = cdx4get16(image + kOffDescending);
  h->filterPos = cdx4get16(image + kOffFilterPos);
  h->filterLen = cdx4get16(image + kOffFilterLen);
  h->exprPos = cdx4get16(image + kOffExprPos);
  h->exprLen = cdx4get16(image + kOffExprLen);
  std::memcpy(h->exprArea, image + kCdx4Block, kCdx4ExprArea);
  // Offset 0 holds the directory header itself, so neither 0 nor the edge-node marker can be a
  // tree's root.
  if (h->root == 0 || h->root == kCdx4NoNode) return E4_INDEX;
  // A branch must hold at least two entries of key length + 8 bytes.
  const uint32_t nodeSize = h->extMagic == kCdx4ExtMagic ? h->blockSize : kCdx4Block;
  // Branch entries follow 12 node-header bytes and take keyLen + 8 bytes each. With 512-byte
  // nodes, keyLen 242 gives 500 / 250 = 2 and passes, while keyLen 243 gives 500 / 251 = 1 and is
  // rejected.
  if (h->keyLen == 0 || (nodeSize - 12) / (h->keyLen + 8u) < 2) return E4_INDEX;
  if (h->exprPos + static_cast<unsigned>(h->exprLen) > kCdx4ExprArea) return E4_INDEX;
  if (h->filterPos + static_cast<unsigned>(h->filterLen) > kCdx4ExprArea) return E4_INDEX;
  // Both texts are read as C strings: make sure each ends inside the area.
  h->exprArea[kCdx4ExprArea - 1] = 0;
  return 0;
}

void cdx4headerEncodeStart(const CDX4HEADER* h, uint8_t* image16) {
  cdx4put32(image16, h->root);
  cdx4put32(image16 + 4, h->freeList);
  cdx4put32be(image16 + 8, h->version);
  cdx4put16(image16 + 12, h->keyLen);
  image16[14] = h->typeCode;
  image16[15] = h->signature;
}

void cdx4headerEncode(const CDX4HEADER* h, uint8_t* image) {
  // Zero-filling first leaves the reserved bytes 28-493 at zero, and also bytes 16-27 when there
  // is no extension, so a later decode sees extMagic 0.
  std::memset(image, 0, kCdx4HeaderSize);
  cdx4headerEncodeStart(h, image);
  if (h->extMagic == kCdx4ExtMagic) {
    cdx4put32(image + kOffExt, h->extMagic);
    cdx4put32(image + kOffBlockSize, h->blockSize);
    cdx4put32(image + kOffMultiplier, h->multiplier);
  }
  std::memcpy(image + kOffCollation, h->collation, sizeof h->collation);
  cdx4put16(image + kOffDescending, h->descending);
  cdx4put16(image + kOffFilterPos, h->filterPos);
  cdx4put16(image + kOffFilterLen, h->filterLen);
  cdx4put16(image + kOffExprPos, h->exprPos);
  cdx4put16(image + kOffExprLen, h->exprLen);
  std::memcpy(image + kCdx4Block, h->exprArea, kCdx4ExprArea);
}

// Both texts are empty. The expression is a lone NUL at 0 and the filter a lone NUL at 1, both
// zero from the memset. root stays 0, which cdx4headerDecode rejects, so a root has to be set
// before this header is written and read back.
void cdx4headerInitDirectory(CDX4HEADER* h) {
  std::memset(h, 0, sizeof *h);
  h->keyLen = kCdx4DirKeyLen;
  h->typeCode = kCdx4TypeDir;
  h->signature = 1;
  h->exprLen = 1;
  h->filterPos = 1;
  h->filterLen = 1;
}

int cdx4headerInitTag(CDX4HEADER* h, const char* expr, const char* filter, uint16_t keyLen,
                      uint8_t typeCode, int descending) {
  std::memset(h, 0, sizeof *h);
  const size_t exprLen = std::strlen(expr) + 1;
  // A null or empty filter still counts one byte, its NUL.
  const size_t filterLen = filter && *filter ? std::strlen(filter) + 1 : 1;
  // A 254-character expression gives exprLen 255 and passes; 255 characters give 256 and fail. Two
  // texts of at most 255 bytes use at most 510 of the 512-byte area, so byte 511 stays zero,
  // matching what decode forces.
  if (exprLen >= 256 || filterLen >= 256) return E4_TAG_INFO;
  h->keyLen = keyLen;
  h->typeCode = typeCode;
  h->signature = 1;
  h->descending = descending ? 1 : 0;
  h->exprPos = 0;
  h->exprLen = static_cast<uint16_t>(exprLen);
  // The filter starts right after the expression's NUL. Expression "NAME" gives exprLen 5, so
  // filterPos is 5.
  h->filterPos = static_cast<uint16_t>(exprLen);
  h->filterLen = static_cast<uint16_t>(filterLen);
  std::memcpy(h->exprArea, expr, exprLen);
  // Without a filter, the byte at exprLen is already zero from the memset, so the filter text
  // reads as empty.
  if (filterLen > 1) std::memcpy(h->exprArea + exprLen, filter, filterLen);
  return 0;
}

const char* cdx4headerExpr(const CDX4HEADER* h) { return h->exprArea + h->exprPos; }

const char* cdx4headerFilter(const CDX4HEADER* h) {
  // A filter is returned only when the type code has the filter bit and its length is above 1.
  // Filter text in a header without the bit yields null.
  if (!(h->typeCode & kCdx4TypeFilter) || h->filterLen <= 1) return nullptr;
  return h->exprArea + h->filterPos;
}

Cdx4Collation cdx4headerCollation(const CDX4HEADER* h, int* number) {
  if (number) *number = 0;
  static const char zero[8] = {};
  if (std::memcmp(h->collation, zero, 8) == 0) return Cdx4Collation::machine;
  // The literal's own NUL is part of the eight bytes compared, so byte 7 must be zero as well.
  if (std::memcmp(h->collation, "GENERAL", 8) == 0) return Cdx4Collation::general;
  // Bytes 2-6 are digits, and blanks anywhere among them are skipped. "CB 0042" gives 42, and five
  // blanks give numbered with 0. Any other character makes the name unknown.
  if (h->collation[0] == 'C' && h->collation[1] == 'B' && h->collation[7] == 0) {
    int n = 0;
    for (int i = 2; i < 7; ++i) {
      const char c = h->collation[i];
      if (c == ' ') continue;
      if (c < '0' || c > '9') return Cdx4Collation::unknown;
      n = n * 10 + (c - '0');
    }
    if (number) *number = n;
    return Cdx4Collation::numbered;
  }
  return Cdx4Collation::unknown;
}
