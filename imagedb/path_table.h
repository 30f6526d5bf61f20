// CPathNameTable: the catalog's directory paths, each stored once with a trailing backslash and
// found again whatever the case of its letters (lower-cased hash tag hash_IDX).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "imagedb/table_base.h"

namespace VELD_DB {

inline constexpr int kLineAddPath = 1370;

class CPathNameTable : public CTableBase {
 public:
  CPathNameTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CPathNameTable() override;

  void CreateData() override;
  void CreateIndex() override;
  void BindFields() override;

  // Finds the directory of fullPath, adding it when it is new, and gives its pathID. With fileName,
  // fullPath is split and fileName receives its name and extension; without, the whole argument
  // is the directory.
  void FindOrAddPath(std::u16string_view fullPath, int32_t* pathID, std::u16string* fileName);
};

}  // namespace VELD_DB
