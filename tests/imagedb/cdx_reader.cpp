// Decoding .cdx headers and leaves: little-endian header fields and packed leaf entries
// (record number, duplicate count, trailing count), keys stored backwards from the node's end.
#include "cdx_reader.h"

#include "catalog_fixture.h"

namespace veld::imagedb_test {

namespace {

// Decodes a .cdx index held in memory, for tests that check index files against expected values.
// Header reads a 1024-byte tag header whose fields are little-endian, except the big-endian
// version, and whose expression and filter texts sit in the 512 bytes after its first half. Leaf
// unpacks a 512-byte leaf node: each fixed-width entry packs record number, duplicate count and
// trailing count, and key bytes are taken backwards from the node's end. TagEntries finds a tag's
// header through the directory at offset 0, descends to the leftmost leaf and concatenates leaves
// along right links. Reads that run past the file stop early or leave default values.
uint32_t U32BigAt(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
}

// The range is half-open, [from, to), so an empty range gives true.
bool AllZero(const std::string& b, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (b[i] != '\0') return false;
  return true;
}

}  // namespace

CdxHeader CdxFile::Header(uint32_t at) const {
  CdxHeader h;
  // A short file yields a header of defaults (root 0, empty texts), which the tests then see as
  // mismatches.
  if (at + 1024 > bytes_.size()) return h;
  const std::string& b = bytes_;
  h.root = U32At(b, at);
  h.freeList = U32At(b, at + 4);
  h.version = U32BigAt(b, at + 8);
  h.keyLen = U16At(b, at + 12);
  h.type = uint8_t(b[at + 14]);
  h.signature = uint8_t(b[at + 15]);
  h.descending = U16At(b, at + 502);
  h.filterPos = U16At(b, at + 504);
  h.filterLen = U16At(b, at + 506);
  h.exprPos = U16At(b, at + 508);
  h.exprLen = U16At(b, at + 510);
  // The text area starts at the second 512 bytes; exprPos and filterPos count from there.
  const size_t area = at + 512;
  // The expression is read up to its first NUL byte; exprLen does not bound it.
  h.expression = std::string(b.c_str() + area + h.exprPos);
  // The filter is read only when type has bit 0x08 set; otherwise it stays empty.
  if (h.type & 0x08) h.filter = std::string(b.c_str() + area + h.filterPos);
  const size_t used = h.filterPos + h.filterLen;
  // used marks where the filter text ends, e.g. filterPos 1 and filterLen 16 give 17, so bytes
  // area+17 up to area+512 must be zero.
  h.zeroBetween = AllZero(b, at + 16, at + 494) && used <= 512 && AllZero(b, area + used, area + 512);
  return h;
}

CdxLeaf CdxFile::Leaf(uint32_t at, unsigned keyLen, char pad) const {
  CdxLeaf leaf;
  if (at + 512 > bytes_.size()) return leaf;
  const std::string& b = bytes_;
  leaf.attributes = U16At(b, at);
  const unsigned count = U16At(b, at + 2);
  leaf.left = U32At(b, at + 4);
  leaf.right = U32At(b, at + 8);
  leaf.freeSpace = U16At(b, at + 12);
  leaf.recMask = U32At(b, at + 14);
  leaf.dupMask = uint8_t(b[at + 18]);
  leaf.trailMask = uint8_t(b[at + 19]);
  leaf.recBits = uint8_t(b[at + 20]);
  leaf.dupBits = uint8_t(b[at + 21]);
  leaf.trailBits = uint8_t(b[at + 22]);
  leaf.bytesPerEntry = uint8_t(b[at + 23]);
  // Keys fill from the node's end downwards, so keyEnd starts at the last byte and moves back by
  // each stored length.
  size_t keyEnd = at + 512;
  // The first entry's shared prefix is taken from pad bytes.
  std::string previous(keyLen, pad);
  // More than 8 bytes per entry would not fit the 64-bit entry, so such a node yields no keys.
  for (unsigned i = 0; i < count && leaf.bytesPerEntry <= 8; ++i) {
    uint64_t entry = 0;
    for (unsigned k = 0; k < leaf.bytesPerEntry; ++k)
      entry |= uint64_t(uint8_t(b[at + 24 + i * leaf.bytesPerEntry + k])) << (8 * k);
    // With recBits 16 and dupBits 4, bits 0-15 hold the record number, 16-19 the duplicate count
    // and the bits from 20 the trailing count.
    const uint32_t recNo = uint32_t(entry & leaf.recMask);
    const unsigned dup = unsigned(entry >> leaf.recBits) & leaf.dupMask;
    const unsigned trail = unsigned(entry >> (leaf.recBits + leaf.dupBits)) & leaf.trailMask;
    // Counts that exceed the key length end decoding; keys already decoded are kept.
    if (dup + trail > keyLen) break;
    const unsigned stored = keyLen - dup - trail;
    // Stored key bytes must not reach down into the entry area that starts 24 bytes into the node.
    if (keyEnd < at + 24 + stored) break;
    keyEnd -= stored;
    // With keyLen 10, dup 3, trail 5 and stored 2: three bytes of the previous key, two from the
    // node, five pad bytes.
    std::string key = previous.substr(0, dup) + b.substr(keyEnd, stored) + std::string(trail, pad);
    leaf.keys.push_back({key, recNo});
    previous = key;
  }
  return leaf;
}

// Directory keys are tag names blank-padded to 10 bytes, and each directory entry's recNo holds
// the header offset; 0 means the tag was not found.
uint32_t CdxFile::TagHeaderOffset(const std::string& name) const {
  std::string padded = name;
  padded.resize(10, ' ');
  for (const CdxEntry& e : TagEntries("", ' '))
    if (e.key == padded) return e.recNo;
  return 0;
}

std::vector<CdxEntry> CdxFile::TagEntries(const std::string& name, char pad) const {
  // An empty name selects the directory itself, whose header is at offset 0.
  const uint32_t headerAt = name.empty() ? 0 : TagHeaderOffset(name);
  std::vector<CdxEntry> all;
  if (!name.empty() && headerAt == 0) return all;
  const CdxHeader h = Header(headerAt);
  // Descend along the first child to the leftmost leaf, then follow the right links.
  uint32_t node = h.root;
  // Attribute bit 2 marks a leaf; otherwise the first entry's child pointer, big-endian at 12 +
  // keyLen + 4 bytes into the node, is followed, at most 32 levels deep.
  for (int depth = 0; depth < 32 && node + 512 <= bytes_.size(); ++depth) {
    if (U16At(bytes_, node) & 2) break;
    node = U32BigAt(bytes_, node + 12 + h.keyLen + 4);
  }
  // A right link of 0xFFFFFFFF ends the chain; the guard stops a chain that loops.
  for (int guard = 0; node != 0xFFFFFFFFu && node + 512 <= bytes_.size() && guard < 1000000; ++guard) {
    const CdxLeaf leaf = Leaf(node, h.keyLen, pad);
    all.insert(all.end(), leaf.keys.begin(), leaf.keys.end());
    node = leaf.right;
  }
  return all;
}

}  // namespace veld::imagedb_test
