// The keyword tables: CKeywordTable (keywords, unique titles compared exactly, hashed without
// lower-casing; AddKeyword, GetKeyword, GetKeywordIDs) and CKeywordImagesTable (the images under
// each keyword; AddKeywordImage).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "imagedb/records.h"
#include "imagedb/table_base.h"

namespace VELD_DB {

inline constexpr int kLineDuplicateKeyword = 2278;
inline constexpr int kLineAddKeyword = 2295;
inline constexpr int kLineAddKeywordImage = 2508;

class CKeywordTable : public CTableBase {
 public:
  CKeywordTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CKeywordTable() override;

  void CreateData() override;
  void CreateIndex() override;
  void BindFields() override;
  // Keyword titles are case-sensitive: hashed as they are and compared exactly.
  uint32_t HashName(std::u16string_view text) override;
  long FindName(TAG4* tag, FIELD4* nameField, std::u16string_view name) override;

  void AddKeyword(VELD_IDB::KeywordRecord& record);
  VELD_IDB::KeywordRecord GetKeyword(int32_t keywordID);
  std::vector<int32_t> GetKeywordIDs();
};

class CKeywordImagesTable : public CTableBase {
 public:
  CKeywordImagesTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CKeywordImagesTable() override;

  void CreateData() override;
  void CreateIndex() override;
  void BindFields() override;

  // A pair already present is refused by the unique K_I_IDX (raised with code 20).
  void AddKeywordImage(int32_t keywordID, int32_t imageID);
};

}  // namespace VELD_DB
