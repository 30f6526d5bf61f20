// The administrative table: initial records, the ID counters and the vacuum flag, all on the first
// record, reached with d4top.
#include "imagedb/admin_table.h"

#include <cstring>

#include "engine/engine.h"
#include "imagedb/field_io.h"

namespace VELD_DB {

CAdministrativeInfo::CAdministrativeInfo(VELD_IDB::VELD_ImageDataBase* owner, bool restore)
    : CTableBase(owner, kAdministrativeInfoSchema) {
  Open(restore);
}

CAdministrativeInfo::~CAdministrativeInfo() = default;

void CAdministrativeInfo::CreateData() { CreateDataFromSchema(); }

void CAdministrativeInfo::CreateIndex() {}

void CAdministrativeInfo::Init(const char* name, bool restore) {
  CTableBase::Init(name, restore);
  if (d4recCount(data_) != 0) return;
  d4lockAppend(data_);
  d4appendStart(data_, 0);
  d4blank(data_);
  AssignDouble(d4field(data_, "version"), kCatalogVersion);
  f4assignN(d4field(data_, "IDB_TS"), kBuildStamp, unsigned(std::strlen(kBuildStamp)));
  for (const char* counter : {"imageID", "pathID", "albumID", "ROFID", "keywordID"})
    AssignInt(d4field(data_, counter), 1);
  AssignInt(d4field(data_, "vacuum"), 0);
  if (const int rc = d4append(data_)) Raise(kLineAdminInitialRecord, rc);
  d4appendStart(data_, 0);
  d4appendBlank(data_);
  d4unlock(data_);
}

int32_t CAdministrativeInfo::NextID(const char* field, bool increment, int failLine) {
  FIELD4* counter = d4field(data_, field);
  if (!increment) {
    d4top(data_);
    return ReadInt(counter);
  }
  // The record is read under its lock: a value read before it may have been handed out since by
  // another process.
  d4lock(data_, 1);
  d4go(data_, 1);
  const int32_t value = ReadInt(counter);
  AssignInt(counter, value + 1);
  const int rc = d4unlock(data_);
  if (failLine != 0 && rc < 0) Raise(failLine, rc);
  return value;
}

double CAdministrativeInfo::Version() {
  const int rc = d4top(data_);
  if (rc < 0) Raise(kLineOpenData, rc);
  return ReadDouble(d4field(data_, "version"));
}

void CAdministrativeInfo::SetVacuum(int16_t value) {
  d4top(data_);
  d4lock(data_, 1);
  AssignInt(d4field(data_, "vacuum"), value);
  d4skip(data_, 1);
  d4unlock(data_);
}

}  // namespace VELD_DB
