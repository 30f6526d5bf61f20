// The remaining catalog tables: CManagedFolder (managed folders by pathID; AddManagedFolder, no
// index), and CROFTable, CROFImagesTable and CPropertiesTable, which the catalog creates and opens
// for its other users but no operation of this system writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "imagedb/table_base.h"

namespace VELD_DB {

inline constexpr int kLineAddManagedFolder = 2581;

class CManagedFolder : public CTableBase {
 public:
  CManagedFolder(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CManagedFolder() override;

  void CreateData() override;
  void CreateIndex() override;
  void BindFields() override;

  // Adds a folder: usage keeps its low 16 bits as an unsigned number; the whole path is taken as a
  // directory of pathnameTable.
  void AddManagedFolder(int32_t usage, std::u16string_view folderPath);
};

class CROFTable : public CTableBase {
 public:
  CROFTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CROFTable() override;
  void CreateData() override;
  void CreateIndex() override;
  void BindFields() override;
};

class CROFImagesTable : public CTableBase {
 public:
  CROFImagesTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CROFImagesTable() override;
  void CreateData() override;
  void CreateIndex() override;
  void BindFields() override;
};

class CPropertiesTable : public CTableBase {
 public:
  CPropertiesTable(VELD_IDB::VELD_ImageDataBase* owner, bool restore);
  ~CPropertiesTable() override;
  void CreateData() override;
  void CreateIndex() override;
  void BindFields() override;
};

}  // namespace VELD_DB
