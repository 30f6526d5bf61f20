// A small independent reader of .cdx files for the tests: headers, the tag directory and the
// entries of leaf nodes decoded from their packed form, written from the file format alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veld::imagedb_test {

struct CdxHeader {
  uint32_t root = 0, freeList = 0, version = 0;
  unsigned keyLen = 0, type = 0, signature = 0, descending = 0;
  unsigned filterPos = 0, filterLen = 0, exprPos = 0, exprLen = 0;
  std::string expression, filter;
  bool zeroBetween = false;  // bytes 16-493 zero, and the expression area zero after the texts
};

struct CdxEntry {
  std::string key;
  uint32_t recNo = 0;
};

struct CdxLeaf {
  unsigned attributes = 0;
  uint32_t left = 0, right = 0;
  unsigned freeSpace = 0;
  uint64_t recMask = 0;
  unsigned dupMask = 0, trailMask = 0, recBits = 0, dupBits = 0, trailBits = 0, bytesPerEntry = 0;
  std::vector<CdxEntry> keys;
};

class CdxFile {
 public:
  explicit CdxFile(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t size() const { return bytes_.size(); }
  CdxHeader Header(uint32_t offset) const;
  // A leaf node; keys are decoded with key length keyLen and pad byte pad.
  CdxLeaf Leaf(uint32_t offset, unsigned keyLen = 10, char pad = ' ') const;
  // Offset of the named tag's header, from the directory (0 when absent).
  uint32_t TagHeaderOffset(const std::string& name) const;
  // Every entry of a tag in key order, walking its leaves from the leftmost one.
  std::vector<CdxEntry> TagEntries(const std::string& name, char pad) const;

 private:
  std::string bytes_;
};

}  // namespace veld::imagedb_test
