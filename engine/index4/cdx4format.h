// The compound index (.cdx) file format: block layout, the tag header with its expression area, the
// type-code bits and collation names, and reading/writing a header image. Pure byte work on memory;
// no file access and no error raising (callers raise -310 with the file name). Any thread.
//
// The file is a sequence of 512-byte blocks; every stored offset is a byte offset from the start.
//
//   | offset          | size | content                                                     |
//   | 0               |  512 | header of the tag directory (the directory is itself a tag) |
//   | 512             |  512 | expression area of the directory (all zero)                 |
//   | 1024 * k        | 1024 | header and expression area of tag k (k = 1 .. tags)         |
//   | after the last  |  512 | branch, leaf and free nodes of every tree                   |
//
// Tag header (512 bytes; little-endian unless marked):
//   | off | size | field                                                                    |
//   |   0 |    4 | root: offset of the tree's root node                                     |
//   |   4 |    4 | free list head (directory header only; 0 in tag headers)                 |
//   |   8 |    4 | version counter, big-endian                                              |
//   |  12 |    2 | key length                                                               |
//   |  14 |    1 | type code (kCdx4Type* bits)                                              |
//   |  15 |    1 | signature, 1                                                             |
//   |  16 |    4 | 0, or 0x0000ABCD when the block-size extension is used                   |
//   |  20 |    4 | block size (extension only)                                              |
//   |  24 |    4 | block multiplier (extension only)                                        |
//   |  28 |  466 | zero                                                                     |
//   | 494 |    8 | collation name: zero = machine; "GENERAL\0"; "CB" + 5 digits + NUL       |
//   | 502 |    2 | descending: 1 or 0                                                       |
//   | 504 |    2 | filter position in the expression area (= expression length)            |
//   | 506 |    2 | filter length with its NUL (1 when none)                                 |
//   | 508 |    2 | expression position: 0                                                   |
//   | 510 |    2 | expression length with its NUL                                           |
//   | 512 |  512 | expression area: key expression + NUL at 0, filter + NUL at filter pos   |
#pragma once

#include <cstdint>
#include <cstring>

constexpr unsigned kCdx4Block = 512;
constexpr unsigned kCdx4HeaderSize = 1024;  // header plus expression area
constexpr unsigned kCdx4ExprArea = 512;
constexpr unsigned kCdx4DirKeyLen = 10;     // tag names, blank padded
constexpr unsigned kCdx4TagNameMax = 10;
constexpr uint32_t kCdx4NoNode = 0xFFFFFFFFu;  // neighbour pointer of an edge node
constexpr uint32_t kCdx4ExtMagic = 0x0000ABCDu;

// Type code bits.
enum : uint8_t {
  kCdx4TypeUnique = 0x01,
  kCdx4TypeNullByte = 0x02,
  kCdx4TypeCandidate = 0x04,
  kCdx4TypeFilter = 0x08,
  kCdx4TypeCompact = 0x20,
  kCdx4TypeCompound = 0x40,
  kCdx4TypeDirectory = 0x80,
};
constexpr uint8_t kCdx4TypeTag = kCdx4TypeCompact | kCdx4TypeCompound;  // 0x60
constexpr uint8_t kCdx4TypeDir = 0xE0;

// Collation selected by a header's name field.
enum class Cdx4Collation : int { machine = 0, general = 1, numbered = 2, unknown = 3 };

// One header as held in memory.
struct CDX4HEADER {
  uint32_t root;
  uint32_t freeList;
  uint32_t version;
  uint16_t keyLen;
  uint8_t typeCode;
  uint8_t signature;
  uint32_t extMagic;   // kCdx4ExtMagic when the block-size extension is present
  uint32_t blockSize;
  uint32_t multiplier;
  char collation[8];
  uint16_t descending;
  uint16_t filterPos;
  uint16_t filterLen;
  uint16_t exprPos;
  uint16_t exprLen;
  char exprArea[kCdx4ExprArea];
};

// Little- and big-endian helpers over unaligned bytes.
inline uint16_t cdx4get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t cdx4get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t cdx4get32be(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void cdx4put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void cdx4put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void cdx4put32be(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// The first min(avail, 8) bytes at p as a big-endian number, missing bytes as zeros, so that such
// numbers order as the bytes do (sorting keys); and the eight bytes of one written back.
inline uint64_t cdx4get64be(const uint8_t* p, unsigned avail) {
  uint64_t v = 0;
  for (unsigned i = 0; i < 8; ++i) v = (v << 8) | (i < avail ? p[i] : 0u);
  return v;
}
inline void cdx4put64be(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}

// Parses a 1024-byte header image (512 header + 512 expression area). Returns 0, or -310 when the
// bytes break the format: unusable lengths, positions outside the area, a bad extension.
int cdx4headerDecode(CDX4HEADER* h, const uint8_t* image);

// Writes the full 1024-byte image of a header: bytes 0-15, the extension (when present) at 16-27,
// zeros to 494, collation, the ten bytes from 502, and the expression area.
void cdx4headerEncode(const CDX4HEADER* h, uint8_t* image);
// Writes only the first 16 bytes (root, free list, version, key length, type, signature).
void cdx4headerEncodeStart(const CDX4HEADER* h, uint8_t* image16);

// A fresh directory header (type 0xE0, key length 10, empty expression and filter).
void cdx4headerInitDirectory(CDX4HEADER* h);
// A fresh tag header: sets texts, lengths and positions. Returns 0 or -350 when a text does not
// fit (each text with its NUL must stay below 256 bytes).
int cdx4headerInitTag(CDX4HEADER* h, const char* expr, const char* filter, uint16_t keyLen,
                      uint8_t typeCode, int descending);

// The texts of a decoded header (NUL-terminated views into the expression area).
const char* cdx4headerExpr(const CDX4HEADER* h);
const char* cdx4headerFilter(const CDX4HEADER* h);  // null when the tag has no filter

// The collation named by the header's name field; *number receives the number of a "CB" name.
Cdx4Collation cdx4headerCollation(const CDX4HEADER* h, int* number);

// Block arithmetic of the block-size extension: stored values are byte offsets divided by the
// multiplier (1 when there is no extension).
inline uint32_t cdx4multiplier(const CDX4HEADER* h) {
  return h->extMagic == kCdx4ExtMagic ? h->multiplier : 1;
}
