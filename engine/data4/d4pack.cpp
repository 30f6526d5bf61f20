// Pack: the data file is rewritten in place without the records whose deletion flag is not blank,
// streaming once through a sequential reader and writer (records only move towards the start),
// then the indexes are rebuilt and the header rewritten. The memo file is not touched.
#include <cstdlib>

#include "engine/index4/d4keys.h"
#include "engine/data4/data4low.h"
#include "engine/code4/error4loc.h"
#include "engine/memo4/memo4.h"

namespace {

// Two buffers as large as the context allows, shrinking in steps of 2048; none when none fits.
struct PackBuffers {
  char* read = nullptr;
  char* write = nullptr;
  unsigned size = 0;
  ~PackBuffers() {
    std::free(read);
    std::free(write);
  }
  void allocate(unsigned start, unsigned recLen) {
    for (unsigned size = start; size > recLen; size = size > 2048 ? size - 2048 : 0) {
      read = static_cast<char*>(std::malloc(size));
      write = static_cast<char*>(std::malloc(size));
      if (read && write) {
        this->size = size;
        return;
      }
      std::free(read);
      std::free(write);
      read = write = nullptr;
    }
  }
};

int copyKept(DATA4* data) {
  DATA4FILE* dfile = data->dataFile;
  CODE4* c4 = data->c4;
  dfile->fileChanged = 1;
  ++dfile->writeGeneration;
  dfile->knownEnd = 0;
  PackBuffers buffers;
  buffers.allocate(c4->memSizeBuffer, dfile->recLen);
  const unsigned long count = dfile->recCount;
  FILE4SEQ_READ reader{};
  FILE4SEQ_WRITE writer{};
  int rc = file4seqReadInit(&reader, &dfile->file, dfile->headerLen, buffers.read, buffers.size);
  if (rc == 0) rc = file4seqWriteInit(&writer, &dfile->file, dfile->headerLen, buffers.write, buffers.size);
  char* record = data->record;  // the buffer is blanked afterwards
  unsigned long kept = 0;
  for (unsigned long i = 0; rc == 0 && i < count; ++i) {
    rc = file4seqReadAll(&reader, record, dfile->recLen);
    if (rc == 0 && record[0] == ' ') {
      rc = file4seqWrite(&writer, record, dfile->recLen);
      ++kept;
    }
  }
  const char eof = static_cast<char>(kDbfEof);
  if (rc == 0) rc = file4seqWrite(&writer, &eof, 1);
  if (rc == 0) rc = file4seqWriteFlush(&writer);
  file4seqReadInitDo(&reader);
  if (rc != 0) return rc;
  dfile->recCount = kept;
  dfile->recCountKnown = 1;
  return file4lenSet(&dfile->file, static_cast<uint64_t>(dfile->headerLen) + kept * dfile->recLen + 1);
}

}  // namespace

int d4packData(DATA4* data) {
  if (int rc = d4check(data, L4_D4PACKDATA)) return rc;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return -1;
  if (data->readOnly) return error4describe(c4, E4_WRITE, L4_DESC_WRITE_READ_ONLY, data->alias, nullptr, nullptr);
  int rc = d4update(data);
  if (rc != 0) return rc;
  const bool heldBefore = data->dataFile->fileLockHolder == data;
  if ((rc = d4lockFile(data)) != 0) return rc;
  rc = copyKept(data);
  if (!heldBefore) d4unlockRanges(data);
  data->recNo = -1;
  data->recordOldValid = 0;
  d4blankBuffer(data);
  d4memoReset(data);
  data->recordChanged = 0;
  return rc;
}

int d4pack(DATA4* data) {
  if (!data) return error4(nullptr, E4_PARM_NULL, L4_D4PACK);
  if (int rc = d4check(data, L4_D4PACK)) return rc;
  CODE4* c4 = data->c4;
  if (c4->errorCode < 0) return -1;
  if (data->readOnly) return error4describe(c4, E4_WRITE, L4_DESC_WRITE_READ_ONLY, data->alias, nullptr, nullptr);
  const bool heldBefore = data->dataFile->fileLockHolder == data;
  int rc = d4lockAll(data);
  if (rc != 0) return rc;
  rc = d4packData(data);
  const bool empty = data->dataFile->recCount == 0;
  data->bofFlag = data->eofFlag = empty ? 1 : 0;
  if (rc == 0) rc = d4reindex(data);
  if (rc == 0) rc = dfile4updateHeader(data->dataFile);
  if (!heldBefore) {
    d4unlockRanges(data);
    d4unlockIndexes(data);
  }
  return rc;
}
