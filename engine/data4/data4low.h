// Internals shared by the data-file modules (not for other layers): allocation that raises -920,
// the header image, the blank value of each field, record positions, lock ranges, the list of open
// data files of a context and the registration of the context's close/unlock hooks.
#pragma once

#include "engine/internal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/data4/data4.h"
#include "engine/data4/field4.h"

// calloc that raises E4_MEMORY at location when it fails.
void* d4alloc(CODE4* c4, size_t size, long location);

// Registers code4closeAll / code4unlock hooks with the context layer (idempotent).
void d4registerHooks();

// Whether the file is of Visual FoxPro style.
inline bool dfile4isVfp(const DATA4FILE* d) { return d->compatibility == kCompatVfp; }

// Stores today's date into bytes 1-3 of the header image.
void dfile4stampDate(unsigned char* header);

// Fills the field's bytes in buf (a record buffer) with its blank value.
void f4blankInto(const FIELD4* field, char* buf);

// Blank-fills the record buffer from the handle's blank record.
inline void d4blankBuffer(DATA4* data) { std::memcpy(data->record, data->recordBlank, data->dataFile->recLen); }

// The file with a full name in the context's list, or null.
DATA4FILE* dfile4find(CODE4* c4, const char* fullName);
// Links/unlinks a handle in c4->dataList and a file in c4->dataFileList.
void d4link(DATA4* data);
void d4unlink(DATA4* data);
void dfile4link(DATA4FILE* dfile);
void dfile4unlink(DATA4FILE* dfile);

// d4open with an explicit share mode and production-index setting (d4create opens exclusively).
DATA4* d4openLow(CODE4* c4, const char* name, int accessMode, int autoOpen);

// Builds the full file name (absolute, default extension): 0 or an error raised at location.
int d4fullName(CODE4* c4, char* out, int outSize, const char* name, const char* ext, long location);

// Reads the field descriptors of dfile (numDescriptors of them) into field handles of data.
int d4fieldsBuild(DATA4* data);

// Frees the buffers and field handles of a handle (not its file).
void d4freeHandle(DATA4* data);
// Closes the files of a DATA4FILE and frees it (the last user left).
int dfile4close(DATA4FILE* dfile);

// Cuts off records past the count the header on disk holds (after a flush that failed, so that the
// file stays consistent with its header).
int dfile4trimToHeader(DATA4FILE* dfile);

// Re-reads the record count from the header when the file may be shared; returns the count.
long dfile4recCountRefresh(DATA4FILE* dfile);

// Releases every lock range the handle holds without writing anything.
int d4unlockRanges(DATA4* data);
// Releases the append lock when this handle holds it.
int d4unlockAppendRange(DATA4* data);

// Lock ranges of the table.
struct D4RANGE {
  uint64_t pos;
  uint64_t len;
};
D4RANGE dfile4appendRange(const DATA4FILE* dfile);
D4RANGE dfile4recordRange(const DATA4FILE* dfile, long recNo);
D4RANGE dfile4fileRange(const DATA4FILE* dfile);

// The reference of a memo field in the current record (block number; 0 when empty), and setting it.
long f4memoRef(const FIELD4* field, const char* record);
void f4memoRefSet(const FIELD4* field, char* record, long block);

// Copies the memo references of memo fields not reassigned from recordOld into the record.
void d4memoRefsFromOld(DATA4* data);

// Whether recNo lies in the table: 1..count.
inline bool d4recordExists(DATA4* data, long recNo) {
  return recNo >= 1 && static_cast<unsigned long>(recNo) <= data->dataFile->recCount;
}
