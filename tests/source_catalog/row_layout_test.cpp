// The variable-offset trailer of rows, built byte by byte: Jet 4 u16 offsets, Jet 3 u8 offsets with
// no jump, one jump, a dummy jump (row longer than 256 bytes, data shorter), two jumps at the same
// offset (a value longer than 256 bytes), and counts that do not fit the row.
#include <gtest/gtest.h>

#include <map>

#include "conversion/source_catalog/jet_row_layout.h"

namespace veld::source::testing {
namespace {

// A row of n bytes, zero except the given bytes; its null mask starts at maskAt.
struct Row {
  const char* name;
  const jet::Layout* layout;
  size_t n, maskAt, varCount;
  std::map<size_t, uint8_t> bytes;
  std::vector<size_t> offsets;  // expected; empty: the trailer must be refused
  size_t dataEnd;
};

TEST(RowLayout, VariableOffsetsOfBothVersions) {
  const Row rows[] = {
      {"jet4", &jet::kJet4, 17, 16, 2, {{8, 8}, {10, 8}, {12, 6}, {14, 2}}, {6, 8, 8}, 8},
      {"jet3", &jet::kJet3, 12, 11, 2, {{7, 7}, {8, 7}, {9, 5}, {10, 2}}, {5, 7, 7}, 7},
      {"jet3-jump",
       &jet::kJet3,
       296,
       295,
       2,
       {{290, 34}, {291, 200}, {292, 10}, {293, 2}, {294, 2}},
       {10, 200, 290},
       290},
      {"jet3-dummy-jump",
       &jet::kJet3,
       257,
       255,
       2,
       {{250, 250}, {251, 100}, {252, 10}, {253, 0xFF}, {254, 2}},
       {10, 100, 250},
       250},
      {"jet3-two-jumps",
       &jet::kJet3,
       606,
       605,
       1,
       {{600, 88}, {601, 10}, {602, 1}, {603, 1}, {604, 1}},
       {10, 600},
       600},
      {"jet4-count-too-large", &jet::kJet4, 17, 16, 5000, {}, {}, 0},
      {"jet3-count-too-large", &jet::kJet3, 12, 11, 200, {}, {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<uint8_t> row(r.n);
    for (const auto& [at, value] : r.bytes) row[at] = value;
    std::vector<size_t> offsets;
    EXPECT_EQ(jet::VariableOffsets(*r.layout, row.data(), r.n, r.maskAt, r.varCount, &offsets), r.dataEnd);
    if (!r.offsets.empty()) {
      EXPECT_EQ(offsets, r.offsets);
    }
  }
}

}  // namespace
}  // namespace veld::source::testing
