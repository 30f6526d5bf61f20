// FindOrAddPath: the directory lookup through hash_IDX and the append of a new directory.
#include "imagedb/path_table.h"

#include "imagedb/admin_table.h"
#include "engine/engine.h"
#include "imagedb/field_io.h"
#include "imagedb/hash.h"
#include "imagedb/image_database.h"
#include "imagedb/path_split.h"

namespace VELD_DB {

VELD_DB_TABLE_FROM_SCHEMA(CPathNameTable, CTableBase, kPathnameTableSchema)

void CPathNameTable::CreateIndex() { CreateIndexFromSchema(); }

void CPathNameTable::FindOrAddPath(std::u16string_view fullPath, int32_t* pathID, std::u16string* fileName) {
  BeginOperation();
  std::u16string directory;
  if (fileName != nullptr)
    SplitDirectoryAndFile(fullPath, &directory, fileName);
  else
    directory = fullPath;
  if (directory.empty() || directory.back() != u'\\') directory.push_back(u'\\');
  const uint32_t hash = HashName(directory);

  // A directory longer than the path field is stored cut to the field; it is compared in that form.
  FIELD4* path = Field(kPthPath);
  const std::u16string_view stored =
      std::u16string_view(directory).substr(0, f4len(path) / 2);
  auto find = [&] {
    d4tagSelect(data_, Tag(kPthHash_IDX));
    for (int rc = d4seekDouble(data_, hash); rc == 0; rc = d4seekNextDouble(data_, hash)) {
      if (d4deleted(data_)) continue;
      if (EqualIgnoringCase(ReadWide(path), stored)) {
        *pathID = ReadInt(Field(kPthPathID));
        return true;
      }
    }
    return false;
  };
  if (find()) return;
  // Looked up again under the append lock: another process may have added it meanwhile (0: found;
  // the counter starts at 1).
  const int32_t id = UnderAppendLock([&] {
    return find() ? 0 : owner_->Require(owner_->administrativeInfo()).NextID("pathID", true, kLineAddPath);
  });
  if (id == 0) {
    ReleaseAppendLock();
    return;
  }
  *pathID = id;
  StartAppend(true);
  AssignInt(Field(kPthPathID), id);
  AssignWide(path, directory);
  AssignInt(Field(kPthPathHash), int32_t(hash));
  // The unlock after the append (which the other add operations have too) writes the index
  // changes out now: without it they would wait in memory for the table's close, and a process
  // ended before that would leave the stored paths out of hash_IDX.
  FinishAppend(kLineAddPath, true);
}

}  // namespace VELD_DB
