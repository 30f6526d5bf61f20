// VELD_DB::CTableBase: one catalog table's engine handles (data file and compound index), its life
// (open or create, restore from backup, close, pack, reindex, backup copies), the binding of its
// field and tag handles, and the name-hash lookup shared by the tables that find rows by name.
// One thread per catalog; every engine failure is raised as a CB_Exception thrown by pointer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imagedb/schema.h"

struct CODE4;
struct DATA4;
struct INDEX4;
struct FIELD4;
struct TAG4;

namespace VELD_IDB {
class VELD_ImageDataBase;
}

namespace VELD_DB {

// Line numbers raised by the base operations.
inline constexpr int kLineOpenData = 72;
inline constexpr int kLineOpenIndex = 83;
inline constexpr int kLinePack = 88;

class CTableBase {
 public:
  CTableBase(VELD_IDB::VELD_ImageDataBase* owner, const TableSchema& schema);
  CTableBase(const CTableBase&) = delete;
  CTableBase& operator=(const CTableBase&) = delete;

  // The virtual operations, in slot order.
  virtual void CreateData() = 0;
  virtual void CreateIndex() = 0;
  virtual void OpenData();
  virtual void Close();
  virtual void OpenIndex();
  virtual void Pack();
  virtual void Reindex();
  virtual void CopyBackup(bool restore);
  virtual void BindFields();
  virtual ~CTableBase();
  virtual uint32_t Hash(bool lowerCase, std::u16string_view text);
  virtual uint32_t HashName(std::u16string_view text);
  virtual long FindByName(bool ignoreCase, TAG4* tag, FIELD4* nameField, std::u16string_view name);
  virtual long FindName(TAG4* tag, FIELD4* nameField, std::u16string_view name);
  virtual void Init(const char* name, bool restore);

  DATA4* data() const { return data_; }
  INDEX4* index() const { return index_; }
  const std::string& name() const { return name_; }
  const TableSchema& schema() const { return schema_; }
  CODE4* context() const;
  // Directory + name + extension (extension with its dot).
  std::string FilePath(const char* extension) const;

 protected:
  // Copies the backup over the live file (restore) or the live file over the backup, replacing it.
  void CopyFilePair(const char* liveExtension, const char* backupExtension, bool restore);
  // Runs Init from a concrete constructor; a failure closes what was opened before it leaves.
  void Open(bool restore);
  // The shared shapes of CreateData, CreateIndex and BindFields over the schema's lists.
  void CreateDataFromSchema();
  void CreateIndexFrom(std::span<const TagDef> tags, int line);
  void CreateIndexFromSchema() { CreateIndexFrom(schema_.tags, schema_.indexLine); }
  void BindSchemaMembers();

  // Start of every record operation: clears a stale engine error, then makes sure the table is
  // open and every field and tag it uses is bound (else raises).
  void BeginOperation();
  [[noreturn]] void Raise(int line, int result) const;
  // d4lockAppend (when lock), d4appendStart without memos, d4blank.
  void StartAppend(bool lock);
  // Runs body (the look-ups and the counter of an add) holding the table's append lock, so that
  // another process adding the same row waits and then finds it; a failure releases the lock.
  // The lock stays held for the append that follows, which releases it.
  template <typename Body>
  auto UnderAppendLock(Body body) -> decltype(body()) {
    LockAppend();
    try {
      return body();
    } catch (...) {
      ReleaseAppendLock();
      throw;
    }
  }
  void LockAppend();
  void ReleaseAppendLock();
  // d4append; nonzero raises at line; zero is followed by d4unlock when unlock is set, and an
  // unlock that fails to write raises at line too.
  void FinishAppend(int line, bool unlock);

  // Starts adding a row named title under a new ID, the fields of the first three schema fields
  // being (ID, title, title hash): a title that FindName finds in tag raises at duplicateLine with
  // code 20 (an empty title is never a duplicate); the ID is the next value of counter; then the
  // append starts and ID, title and HashName of the title are assigned. Returns the ID.
  int32_t StartNamedAppend(std::u16string_view title, TAG4* tag, int duplicateLine, const char* counter,
                           int appendLine);
  // Selects tag and seeks id as a number (taken as an unsigned 32-bit value): true when found.
  bool SeekID(TAG4* tag, int32_t id);
  // The values of idField over every record in the order of tag.
  std::vector<int32_t> IDsInOrder(TAG4* tag, FIELD4* idField);

  FIELD4* Field(int number) const { return fields_[number]; }
  TAG4* Tag(int number) const { return tags_[number]; }

  VELD_IDB::VELD_ImageDataBase* owner_;
  std::string name_;
  DATA4* data_ = nullptr;
  INDEX4* index_ = nullptr;

 private:
  const TableSchema& schema_;
  std::vector<FIELD4*> fields_;  // bound by BindSchemaMembers, in schema order
  std::vector<TAG4*> tags_;
  int unboundLine_ = 0;          // nonzero while a member is unbound: the line and code to raise
  int unboundCode_ = 0;
};

}  // namespace VELD_DB

// The members every concrete table defines the same way: the constructor, which runs Init for the
// schema's table through Open, the destructor, and CreateData and BindFields over the schema.
#define VELD_DB_TABLE_FROM_SCHEMA(Class, Base, kSchema)                                                   \
  Class::Class(VELD_IDB::VELD_ImageDataBase* owner, bool restore) : Base(owner, kSchema) { Open(restore); } \
  Class::~Class() = default;                                                                              \
  void Class::CreateData() { CreateDataFromSchema(); }                                                    \
  void Class::BindFields() { BindSchemaMembers(); }
