// CAdministrativeInfo: the catalog's administrative table (version, build stamp, ID counters,
// vacuum flag). Its Init writes the two initial records of a new catalog; NextID hands out IDs.
#pragma once

#include <cstdint>

#include "imagedb/table_base.h"

namespace VELD_DB {

// Build stamp written into IDB_TS of a new catalog.
inline constexpr const char* kBuildStamp = "Sep 15 2005 14:28:45";
inline constexpr double kCatalogVersion = 2.0;
inline constexpr int kLineAdminInitialRecord = 1559;

class CAdministrativeInfo : public CTableBase {
 public:
  CAdministrativeInfo(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CAdministrativeInfo() override;

  void CreateData() override;
  void CreateIndex() override;
  void Init(const char* name, bool restore) override;

  // The counter named field (imageID, pathID, albumID, ROFID or keywordID) of the first record;
  // with increment, the stored counter is advanced by one. Returns the value before the advance.
  // With failLine, an advance that cannot be written raises at that line: an ID handed out must
  // never be handed out again.
  int32_t NextID(const char* field, bool increment, int failLine = 0);
  // Version of the first record; an empty table reads as 0. A failing read raises.
  double Version();
  // Stores value in the vacuum field of the first record.
  void SetVacuum(int16_t value);
};

}  // namespace VELD_DB
