// The table base: Init with restore, open and close of the data file and index, pack, reindex,
// backup copies, member binding, the name hash and the lookup by name through a hash tag.
#include "imagedb/table_base.h"

#include "imagedb/admin_table.h"
#include "imagedb/definition_lists.h"
#include "engine/engine.h"
#include "imagedb/exceptions.h"
#include "imagedb/field_io.h"
#include "imagedb/hash.h"
#include "imagedb/image_database.h"
#include "platform/env.h"

namespace VELD_DB {

using VELD_IDB::CB_Exception;
using VELD_IDB::kTablesSource;

namespace {

// Sets the context's safety for a scope and puts `after` back when the scope ends, also when it
// ends by an exception.
class SafetyScope {
 public:
  SafetyScope(CODE4* c4, unsigned char during, unsigned char after) : c4_(c4), after_(after) { c4->safety = during; }
  ~SafetyScope() { c4_->safety = after_; }
  SafetyScope(const SafetyScope&) = delete;
  SafetyScope& operator=(const SafetyScope&) = delete;

 private:
  CODE4* c4_;
  unsigned char after_;
};

// The result of an open or create: the context's error code, or a failure code when the engine
// returned no handle without setting one.
int OpenResult(CODE4* c4, const void* handle, int missingCode) {
  if (c4->errorCode != 0) return c4->errorCode;
  return handle != nullptr ? 0 : missingCode;
}

}  // namespace

CTableBase::CTableBase(VELD_IDB::VELD_ImageDataBase* owner, const TableSchema& schema)
    : owner_(owner), schema_(schema) {}

CTableBase::~CTableBase() { CTableBase::Close(); }

CODE4* CTableBase::context() const { return owner_->context(); }

std::string CTableBase::FilePath(const char* extension) const { return owner_->dir() + name_ + extension; }

void CTableBase::Open(bool restore) {
  try {
    Init(schema_.name, restore);
  } catch (...) {
    Close();
    throw;
  }
}

void CTableBase::Init(const char* name, bool restore) {
  CODE4* c4 = context();
  if (c4->errorCode != 0) error4set(c4, 0);
  name_ = name;
  const std::string path = FilePath(".dbf");
  if (restore) {
    CopyBackup(true);
    OpenData();
    {
      // The index is built anew over the restored data, replacing any old .cdx.
      SafetyScope replace(c4, 0, 1);
      CreateIndex();
    }
    Reindex();
  }
  bool exists = false;
  if (c4->safety != 0) exists = veld::platform::Env::current()->exists(path);
  bool keepOpen = false;
  if (!exists) {
    // No data file: an index or memo file left beside it describes records that are gone, so the
    // new table's files replace them.
    SafetyScope replace(c4, 0, c4->safety);
    CreateData();
    CreateIndex();
    keepOpen = c4->createTemp != 0;
  }
  if (exists || !keepOpen) {
    OpenData();
    OpenIndex();
  }
  BindFields();
}

void CTableBase::OpenData() {
  Close();
  CODE4* c4 = context();
  c4->accessMode = owner_->openShareMode();
  data_ = d4open(c4, FilePath(".dbf").c_str());
  if (const int rc = OpenResult(c4, data_, E4_OPEN)) Raise(kLineOpenData, rc);
}

void CTableBase::Close() {
  CODE4* c4 = context();
  if (c4->errorCode < 0 && (index_ != nullptr || data_ != nullptr)) error4set(c4, 0);
  if (index_ != nullptr) {
    i4close(index_);
    index_ = nullptr;
  }
  if (data_ != nullptr) {
    d4close(data_);
    data_ = nullptr;
  }
}

void CTableBase::OpenIndex() {
  CODE4* c4 = context();
  const std::string path = FilePath(".cdx");
  c4->accessMode = owner_->openShareMode();
  if (!veld::platform::Env::current()->exists(path)) return;
  index_ = i4open(data_, path.c_str());
  if (const int rc = OpenResult(c4, index_, E4_INDEX)) Raise(kLineOpenIndex, rc);
}

void CTableBase::Pack() {
  if (data_ == nullptr) return;
  if (const int rc = d4pack(data_)) Raise(kLinePack, rc);
}

void CTableBase::Reindex() {
  if (index_ != nullptr) d4reindex(data_);
}

void CTableBase::CopyBackup(bool restore) {
  CODE4* c4 = context();
  if (c4->errorCode != 0) error4set(c4, 0);
  Close();
  CopyFilePair(".dbf", ".bak", restore);
}

void CTableBase::CopyFilePair(const char* liveExtension, const char* backupExtension, bool restore) {
  const std::string live = FilePath(liveExtension);
  const std::string backup = FilePath(backupExtension);
  // The copy's success is not checked: a restore without a backup leaves the live file as it is.
  if (restore)
    veld::platform::Env::current()->copy(backup, live, true);
  else
    veld::platform::Env::current()->copy(live, backup, true);
}

void CTableBase::BindFields() {}

uint32_t CTableBase::Hash(bool lowerCase, std::u16string_view text) { return NameHash(lowerCase, text); }

uint32_t CTableBase::HashName(std::u16string_view text) { return Hash(true, text); }

long CTableBase::FindByName(bool ignoreCase, TAG4* tag, FIELD4* nameField, std::u16string_view name) {
  const double key = HashName(name);
  d4tagSelect(data_, tag);
  for (int rc = d4seekDouble(data_, key); rc == 0; rc = d4seekNextDouble(data_, key)) {
    if (d4deleted(data_)) continue;
    const std::u16string stored = ReadWide(nameField);
    if (ignoreCase ? EqualIgnoringCase(stored, name) : stored == name) return d4recNo(data_);
  }
  return 0;
}

long CTableBase::FindName(TAG4* tag, FIELD4* nameField, std::u16string_view name) {
  return FindByName(true, tag, nameField, name);
}

void CTableBase::CreateDataFromSchema() {
  CODE4* c4 = context();
  const FieldList fields(schema_.fields);
  c4->accessMode = c4->createTemp != 0 ? OPEN4_DENY_NONE : OPEN4_DENY_RW;
  data_ = d4create(c4, FilePath(".dbf").c_str(), fields.entries(), nullptr);
  if (const int rc = OpenResult(c4, data_, E4_CREATE)) Raise(schema_.dataLine, rc);
}

void CTableBase::CreateIndexFrom(std::span<const TagDef> tags, int line) {
  CODE4* c4 = context();
  // Adding a definition fails while the context holds an error, as the engine's list builder does.
  for (const TagDef& tag : tags)
    if (c4->errorCode < 0) Raise(tag.addLine != 0 ? tag.addLine : line, -1);
  const TagList list(tags);
  if (index_ != nullptr) {
    i4close(index_);
    index_ = nullptr;
  }
  c4->accessMode = c4->createTemp != 0 ? OPEN4_DENY_NONE : OPEN4_DENY_RW;
  index_ = i4create(data_, FilePath(".cdx").c_str(), list.entries());
  if (const int rc = OpenResult(c4, index_, E4_CREATE)) Raise(line, rc);
}

void CTableBase::BindSchemaMembers() {
  CODE4* c4 = context();
  unboundLine_ = unboundCode_ = 0;
  fields_.assign(schema_.fields.size(), nullptr);
  for (size_t i = 0; i < schema_.fields.size(); ++i) {
    fields_[i] = d4field(data_, schema_.fields[i].name);
    if (fields_[i] != nullptr) continue;
    if (schema_.firstBindLine != 0) Raise(schema_.firstBindLine + int(i), -1);
    error4set(c4, 0);
    if (unboundLine_ == 0) unboundLine_ = schema_.dataLine, unboundCode_ = E4_FIELD_NAME;
  }
  tags_.assign(schema_.tags.size(), nullptr);
  for (size_t i = 0; i < schema_.tags.size(); ++i) {
    if (index_ != nullptr) tags_[i] = d4tag(data_, StoredName(schema_.tags[i].name).c_str());
    if (tags_[i] != nullptr) continue;
    if (c4->errorCode != 0) error4set(c4, 0);
    if (unboundLine_ == 0) unboundLine_ = schema_.indexLine, unboundCode_ = E4_TAG_NAME;
  }
}

void CTableBase::BeginOperation() {
  CODE4* c4 = context();
  if (c4->errorCode != 0) error4set(c4, 0);
  if (data_ == nullptr) Raise(kLineOpenData, E4_PARM_NULL);
  if (unboundLine_ != 0) Raise(unboundLine_, unboundCode_);
}

void CTableBase::Raise(int line, int result) const {
  throw new CB_Exception(kTablesSource, line, context(), result);
}

void CTableBase::StartAppend(bool lock) {
  if (lock) d4lockAppend(data_);
  d4appendStart(data_, 0);
  d4blank(data_);
}

void CTableBase::LockAppend() { d4lockAppend(data_); }

void CTableBase::ReleaseAppendLock() { d4unlock(data_); }

void CTableBase::FinishAppend(int line, bool unlock) {
  if (const int rc = d4append(data_)) Raise(line, rc);
  // The unlock writes the record, the header and the index changes out; a failure there is the
  // operation's failure, not a success.
  if (unlock)
    if (const int rc = d4unlock(data_); rc < 0) Raise(line, rc);
}

int32_t CTableBase::StartNamedAppend(std::u16string_view title, TAG4* tag, int duplicateLine, const char* counter,
                                     int appendLine) {
  BeginOperation();
  CAdministrativeInfo& admin = owner_->Require(owner_->administrativeInfo());
  const int32_t id = UnderAppendLock([&] {
    if (!title.empty() && FindName(tag, Field(1), title) != 0) Raise(duplicateLine, R4_UNIQUE);
    return admin.NextID(counter, true, appendLine);
  });
  StartAppend(true);
  AssignInt(Field(0), id);
  AssignWide(Field(1), title);
  AssignInt(Field(2), int32_t(HashName(title)));
  return id;
}

bool CTableBase::SeekID(TAG4* tag, int32_t id) {
  d4tagSelect(data_, tag);
  return d4seekDouble(data_, double(uint32_t(id))) == 0;
}

std::vector<int32_t> CTableBase::IDsInOrder(TAG4* tag, FIELD4* idField) {
  std::vector<int32_t> ids;
  d4tagSelect(data_, tag);
  for (int rc = d4top(data_); rc == 0 && !d4eof(data_); rc = d4skip(data_, 1)) ids.push_back(ReadInt(idField));
  return ids;
}

}  // namespace VELD_DB
