// d4create: checks the field list, writes the header, descriptors and terminator of a new data file
// through a 2048-byte sequential writer, creates its memo file, opens it, and builds its production
// index when a tag list is given.
#include <cstring>

#include "engine/index4/d4keys.h"
#include "engine/data4/data4layout.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

namespace {

constexpr unsigned kCreateBufferSize = 2048;

// Writes the header area of a new file; 0 or an error.
int writeHeaderArea(FILE4* file, const D4LAYOUT& layout, const unsigned char* header) {
  char buffer[kCreateBufferSize];
  FILE4SEQ_WRITE writer{};
  int rc = file4seqWriteInit(&writer, file, 0, buffer, sizeof buffer);
  if (rc == 0) rc = file4seqWrite(&writer, header, kDbfHeaderSize);
  if (rc == 0) rc = file4seqWrite(&writer, layout.descriptors.data(), static_cast<unsigned>(layout.descriptors.size()));
  if (layout.vfp) {
    const char terminator = static_cast<char>(kDbfTerminator);
    if (rc == 0) rc = file4seqWrite(&writer, &terminator, 1);
    if (rc == 0) rc = file4seqWriteRepeat(&writer, kDbfBacklinkSize, 0);
  } else {
    const char tail[2] = {static_cast<char>(kDbfTerminator), static_cast<char>(kDbfEof)};
    if (rc == 0) rc = file4seqWrite(&writer, tail, 2);
  }
  if (rc == 0) rc = file4seqWriteFlush(&writer);
  return rc;
}

bool hasTags(const TAG4INFO* tags) { return tags && tags[0].name; }

// Opens the new table exclusively (autoOpen off without tags), restoring the settings afterwards.
DATA4* openNew(CODE4* c4, const char* name, const TAG4INFO* tags) {
  return d4openLow(c4, name, OPEN4_DENY_RW, hasTags(tags) ? c4->autoOpen : 0);
}

}  // namespace

DATA4* d4create(CODE4* c4, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags) {
  if (!c4 || !fields || (!name && !c4->createTemp)) {
    error4(c4, E4_PARM_NULL, L4_D4CREATE);
    return nullptr;
  }
  if (code4check(c4, L4_D4CREATE) < 0 || c4->errorCode < 0) return nullptr;
  d4registerHooks();
  if (c4->log) code4logTrigger(c4);
  if (c4->errorCode < 0) return nullptr;

  char fullName[260] = {0};
  if (name) {
    if (d4fullName(c4, fullName, sizeof fullName, name, "dbf", L4_D4CREATE) < 0) return nullptr;
    if (dfile4find(c4, fullName)) {
      if (c4->errCreate)
        error4describe(c4, E4_CREATE, L4_DESC_CREATE_OPEN_ELSEWHERE, fullName, nullptr, nullptr);
      else
        c4->errorCode = R4_NO_CREATE;
      return nullptr;
    }
  }

  const int vfp = c4->compatibility == kCompatVfp;
  D4LAYOUT layout;
  if (d4layoutBuild(c4, fields, vfp, &layout) < 0) return nullptr;

  FILE4 file{};
  // An unnamed temporary table gets a generated name on disk ("TEMPnnnn.dbf", chosen so that no
  // index or memo file of that name is in the way), since it is closed and opened again below.
  int rc = name ? file4create(&file, c4, fullName, 1) : file4temp(&file, c4, 0, 1, "dbf");
  if (rc != 0) {
    file4close(&file);
    return nullptr;
  }
  unsigned char header[kDbfHeaderSize];
  d4layoutHeader(layout, c4, header);
  rc = writeHeaderArea(&file, layout, header);
  const bool temporary = c4->createTemp != 0;
  if (temporary && file.name) std::strncpy(fullName, file.name, sizeof fullName - 1);
  // A file whose header could not be written is removed when closed; a temporary one must survive
  // this close so that it can be opened below.
  file.isTemp = rc != 0 ? 1 : 0;
  const int closeRc = file4close(&file);
  if (rc != 0 || closeRc < 0) return nullptr;

  if (layout.hasMemo) {
    FILE4 memo{};
    rc = memo4fileCreate(&memo, c4, nullptr, fullName);
    memo.isTemp = 0;  // a temporary table's memo file is removed with the table, not here
    if (rc == 0) rc = file4close(&memo);
    if (rc != 0) {
      veld::platform::Env::current()->remove(fullName);
      return nullptr;
    }
  }

  DATA4* data = openNew(c4, fullName, tags);
  if (!data) return nullptr;
  if (temporary) {
    data->dataFile->isTemp = 1;
    data->dataFile->file.isTemp = 1;
    if (data->dataFile->hasMemoFile) data->dataFile->memoFile.isTemp = 1;
  }
  if (hasTags(tags)) {
    if (d4createProductionIndex(data, tags) != 0) {
      d4close(data);
      return nullptr;
    }
  }
  if (temporary) return data;
  if (d4close(data) < 0) return nullptr;
  data = d4open(c4, fullName);
  if (data && hasTags(tags) && d4tagsApplyInfo(data, tags) != 0) {
    d4close(data);
    return nullptr;
  }
  return data;
}
