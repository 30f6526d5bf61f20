// Data files (.dbf): the shared per-file state (DATA4FILE), one open table handle (DATA4), the field
// definition list given to d4create, and every table-level operation: create, open, close, alias,
// record positioning, append and write, header update, record/append/file locks and pack.
// Folder data4/ also holds fields (field4.h), number and date conversions and the validator.
// Calls the file layer (file4), the memo file (memo4) and the index hooks (d4keys); one caller thread.
//
// .dbf layout (all numbers little-endian):
//
//   header, 32 bytes
//   | off | size | content                                                                    |
//   |   0 |    1 | version: 0x30 (0x31 with auto-increment) Visual FoxPro style;               |
//   |     |      |          0x03 (0xF5 with a memo file) FoxPro 2.x style                     |
//   |   1 |    3 | date of last update: year % 100, month, day                                |
//   |   4 |    4 | record count                                                               |
//   |   8 |    2 | header length = offset of record 1                                         |
//   |  10 |    2 | record length, deletion flag included                                      |
//   |  12 |    1 | 1 when a field is auto-incremented (Visual FoxPro style), else 0           |
//   |  13 |    7 | zero                                                                       |
//   |  20 |    8 | next auto-increment value (double), else zero                             |
//   |  28 |    1 | table flags: 0x01 production index, 0x02 memo file (Visual FoxPro style)   |
//   |  29 |    1 | code page mark                                                             |
//   |  30 |    2 | zero                                                                       |
//
//   field descriptor, 32 bytes each, in record order
//   | off | size | content                                                                    |
//   |   0 |   11 | name, upper case, zero padded                                              |
//   |  11 |    1 | stored type letter                                                         |
//   |  12 |    4 | offset of the field in the record (first field at 1)                       |
//   |  16 |    1 | length (low byte of the length for the 16-bit-length types)               |
//   |  17 |    1 | decimals (high byte of the length for the 16-bit-length types)            |
//   |  18 |    1 | field flags: 0x01 system, 0x02 nullable, 0x04 binary, 0x08 auto-increment  |
//   |  19 |   13 | zero                                                                       |
//
//   0x0D terminator; Visual FoxPro style then 263 zero bytes. Records follow at the header length:
//   one deletion flag byte (blank = present) and the field bytes. FoxPro 2.x style keeps 0x1A after
//   the last record.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/code4/code4.h"
#include "engine/file4/file4.h"

struct FIELD4;
struct F4MEMO;
struct INDEX4;    // an open compound index (defined by the index code)
struct TAG4;      // an open tag (defined by the index code)

// Field definition list entry of d4create; the list ends with an entry whose name is null.
struct FIELD4INFO {
  char* name;
  short type;           // type letter as given ('C', 'I', 'X', ...)
  unsigned short len;   // ignored for the fixed-length types
  unsigned short dec;
  unsigned short nulls; // 0, r4null or r4autoIncrement
};

enum : unsigned short { r4null = 190, r4autoIncrement = 195 };

// Tag definition list entry; the list ends with an entry whose name is null.
struct TAG4INFO {
  const char* name;
  const char* expression;
  const char* filter;
  short unique;               // 0, r4unique (20), r4uniqueContinue (25), e4unique (-340), r4candidate
  unsigned short descending;  // 0 ascending, else descending
};

// Header sizes and constants of the format.
constexpr unsigned kDbfHeaderSize = 32;
constexpr unsigned kDbfDescriptorSize = 32;
constexpr unsigned kDbfBacklinkSize = 263;  // Visual FoxPro style area after the terminator
constexpr unsigned char kDbfTerminator = 0x0D;
constexpr unsigned char kDbfEof = 0x1A;
constexpr unsigned char kTableFlagIndex = 0x01;
constexpr unsigned char kTableFlagMemo = 0x02;
constexpr unsigned char kFieldFlagSystem = 0x01;
constexpr unsigned char kFieldFlagNull = 0x02;
constexpr unsigned char kFieldFlagBinary = 0x04;
constexpr unsigned char kFieldFlagAutoInc = 0x08;
constexpr short kCompatVfp = 30;  // Visual FoxPro style; any other compatibility is FoxPro 2.x style

// One data file, shared by every DATA4 of the context that opened the same name.
struct DATA4FILE {
  int structTag;
  CODE4* c4;
  DATA4FILE* next;       // next in c4->dataFileList
  char* name;            // full path of the .dbf (owned)
  FILE4 file;            // the data file
  FILE4 memoFile;        // the .fpt, open when hasMemoFile
  int hasMemoFile;
  unsigned memoBlockSize;  // from bytes 6-7 of the .fpt header

  // Header values.
  unsigned char header[kDbfHeaderSize];  // the header as last read or written
  unsigned char version;  // as stored (0x31 files are reported as 0x31, handled as 0x30)
  short compatibility;    // kCompatVfp for Visual FoxPro style files, else 25 or 26
  unsigned long recCount; // valid when recCountKnown
  int recCountKnown;
  unsigned long recCountOnDisk;  // the count the header on disk holds
  unsigned headerLen;
  unsigned recLen;        // deletion flag included
  unsigned char tableFlags;
  unsigned char codePage;
  int hasAutoIncrement;
  double autoIncrement;   // next value given to the auto-incremented field

  // Descriptor area as read at open (numFields descriptors, _NullFlags included), used to build the
  // field handles of every DATA4 on this file.
  unsigned char* descriptors;
  int numDescriptors;

  int fileChanged;        // the data file was written since open or the last header update
  int headerUpdate;       // the header must be rewritten on flush, unlock or close
  int countOwed;          // records this handle appended are not yet counted in the header on disk
  int readOnly;           // opened read-only (file attribute or c4->readOnly)
  int accessMode;         // share mode of the first open
  int isTemp;             // remove the files on the last close
  unsigned long writeGeneration;  // rises with every write to the records (read buffers compare it)
  uint64_t knownEnd;      // the file reaches at least this far (0: ask its length)
  DATA4* appendLockHolder;  // handle holding the append lock, or null
  DATA4* fileLockHolder;    // handle holding the whole-file lock, or null
  int userCount;          // DATA4 handles open on this file
};

// One open table handle.
struct DATA4 {
  int structTag;
  CODE4* c4;
  DATA4* next;            // next in c4->dataList
  DATA4FILE* dataFile;
  char alias[33];

  // Record buffers, each recLen + 1 bytes (the byte after the record is 0; a FoxPro 2.x append puts
  // 0x1A there while it writes).
  char* record;           // current record: byte 0 deletion flag, fields at their offsets
  char* recordOld;        // the record as last read, for removing old index keys and memo checks
  char* recordBlank;      // every field blank
  long recNo;             // 1-based; -1 when positioned on no record
  int bofFlag;
  int eofFlag;
  int recordChanged;      // set by field assignments, d4blank and d4changed
  int recordOldValid;     // recordOld holds record recNo as read from the file

  FIELD4* fields;         // numFields handles, _NullFlags included as the last one when present
  int numFields;          // count of fields in fields[] (d4numFields excludes the system field)
  FIELD4* nullFlags;      // the _NullFlags field, or null
  FIELD4* autoIncField;   // the auto-incremented field, or null
  F4MEMO* memoFields;     // one memo state per M, G or X field
  int numMemoFields;

  INDEX4* indexes;        // head of the open index list (the index code links them)
  TAG4* tagSelected;      // tag that orders d4top/d4skip, or null for record order

  // Records read ahead while reading in record order a file nobody else may write.
  char* readBuffer;
  unsigned readBufferRecords;   // capacity in records
  long readBufferFirst;         // record number of the first buffered record
  long readBufferCount;         // records held
  unsigned long readBufferGeneration;  // dataFile->writeGeneration when filled
  long lastReadRecNo;           // record read last (sequential reads fill the buffer)
  long readStreak;              // records read one after the other so far
  unsigned readBufferFill;      // records the next fill reads (grows while fills are used up)

  std::vector<long> lockedRecords;  // record numbers locked through this handle
  int readOnly;           // copy of dataFile->readOnly at open
};

// Creating, opening and closing.
DATA4* d4create(CODE4* c4, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags);
DATA4* d4open(CODE4* c4, const char* name);
int d4close(DATA4* data);
const char* d4alias(DATA4* data);
int d4aliasSet(DATA4* data, const char* alias);
const char* d4fileName(DATA4* data);
// The handle's structure check: 0, or raises -935 (null) / -930 (bad tag) at location.
int d4check(DATA4* data, long location);

// Record counts, buffers and flags.
long d4recCount(DATA4* data);
long d4recNo(DATA4* data);
char* d4record(DATA4* data);
long d4recWidth(DATA4* data);
int d4deleted(DATA4* data);
void d4delete(DATA4* data);
void d4recall(DATA4* data);
int d4changed(DATA4* data, int flag);
int d4blank(DATA4* data);
int d4bof(DATA4* data);
int d4eof(DATA4* data);
int d4numFields(DATA4* data);
// File position of record recNo (1-based).
uint64_t d4recordPosition(DATA4* data, long recNo);

// Positioning, in record order unless a tag is selected.
int d4go(DATA4* data, long recNo);
int d4goEof(DATA4* data);
int d4goBof(DATA4* data);
int d4top(DATA4* data);
int d4bottom(DATA4* data);
int d4skip(DATA4* data, long n);
// Reads record recNo into the record buffer without writing the current one: 0, R4_ENTRY past the
// count, or an error.
int d4goData(DATA4* data, long recNo);

// Appending and writing.
int d4appendStart(DATA4* data, int useMemo);
int d4append(DATA4* data);
int d4appendBlank(DATA4* data);
int d4write(DATA4* data, long recNo);
int d4writeData(DATA4* data, long recNo);
int d4updateRecord(DATA4* data, int doUnlock);
int d4update(DATA4* data);
int d4flush(DATA4* data);

// Header: rewrites date, count and auto-increment value when the file changed (not for read-only
// files); d4updateHeader forces it.
int d4updateHeader(DATA4* data);
int dfile4updateHeader(DATA4FILE* dfile);
int dfile4flush(DATA4FILE* dfile);

// Locks: 0, R4_LOCKED when not obtained after lockAttempts, or an error.
int d4lock(DATA4* data, long recNo);
int d4lockAppend(DATA4* data);
int d4lockFile(DATA4* data);
int d4lockAll(DATA4* data);  // whole file and indexes
int d4locked(DATA4* data, long recNo);  // 1 when the record (or the whole file) is locked here
int d4unlock(DATA4* data);

// Pack: drops records whose deletion flag is not blank, then rebuilds the indexes.
int d4pack(DATA4* data);
int d4packData(DATA4* data);

// Memo checks before a record write.
int d4validateMemoIds(DATA4* data);
