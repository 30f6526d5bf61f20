// The engine context (CODE4): every setting that governs creating, opening, locking and reporting,
// the last error, the error log, the list of open data files and the file layer's background
// threads; plus the engine-wide result and error codes and the error-reporting entry points.
// Folder code4/: the context, errors and their location codes, the error log, the transaction-log
// trigger and file-name helpers. May call the platform layer only.
// Calls from one thread at a time per context; only the file layer's own threads share it.
#pragma once

#include <cstddef>

#include <atomic>
#include <cstdint>

struct FILE4;
struct DATA4FILE;
struct DATA4;
struct CODE4;

// Structure tag written into every engine handle and tested on entry of public operations.
constexpr int kStructTag = 21121;
constexpr long kEngineVersion = 6502;

// Conditions (positive results): not errors.
enum : int {
  R4_SUCCESS = 0,
  R4_AFTER = 2,             // positioned after: the key found is greater
  R4_EOF = 3,               // end of file
  R4_BOF = 4,               // beginning of file
  R4_ENTRY = 5,             // record or key absent; seek-next found another key
  R4_QUEUED = 7,            // write handed to the write-behind thread
  R4_UNIQUE = 20,           // unique key refused
  R4_UNIQUE_CONTINUE = 25,  // unique key skipped
  R4_LOCKED = 50,           // lock not obtained
  R4_NO_CREATE = 60,        // create refused while errCreate is 0
  R4_NO_OPEN = 70,          // open failed while errOpen is 0
  R4_NO_TAG = 80,           // no tag selected and none by default
  R4_LOG_OPEN = 170,        // transaction log already open
};

// Error codes (negative results). The message of each is in the error table (error4text).
enum : int {
  E4_CLOSE = -10,
  E4_CREATE = -20,
  E4_LEN = -30,
  E4_LEN_SET = -40,
  E4_LOCK = -50,
  E4_OPEN = -60,
  E4_PERMISSION = -61,
  E4_ACCESS = -62,
  E4_NUM_FILES = -63,
  E4_FILE_FIND = -64,
  E4_INDEX_CREATE_ACCESS = -65,  // no message in the table; raised by index creation
  E4_INSTANCE = -69,
  E4_READ = -70,
  E4_REMOVE = -80,
  E4_RENAME = -90,
  E4_SEEK = -100,  // "Seeking to File Position"
  E4_UNLOCK = -110,
  E4_WRITE = -120,
  E4_DATA = -200,
  E4_FIELD_NAME = -210,
  E4_FIELD_TYPE = -220,
  E4_RECORD_LEN = -230,
  E4_APPEND = -240,
  E4_SEEK_DOUBLE = -250,
  E4_ENTRY = -300,
  E4_INDEX = -310,
  E4_TAG_NAME = -330,
  E4_UNIQUE = -340,
  E4_TAG_INFO = -350,
  E4_CANDIDATE = -360,
  E4_COMMA_EXPECTED = -400,
  E4_COMPLETE = -410,
  E4_DATA_NAME = -420,
  E4_IIF_LENGTH = -422,
  E4_NOT_CONSTANT = -425,
  E4_NUM_PARMS = -430,
  E4_OVERFLOW = -440,
  E4_RIGHT_MISSING = -450,
  E4_TYPE_SUB = -460,
  E4_UNREC_FUNCTION = -470,
  E4_UNREC_OPERATOR = -480,
  E4_UNREC_VALUE = -490,
  E4_UNTERMINATED = -500,
  E4_TAG_EXPR = -510,
  E4_OPT = -610,
  E4_OPT_SUSPEND = -620,
  E4_OPT_FLUSH = -630,
  E4_INFO = -910,
  E4_MEMORY = -920,
  E4_PARM = -930,
  E4_PARM_NULL = -935,
  E4_RESULT = -950,
  E4_VERIFY = -960,
  E4_STRUCT = -970,
  E4_NOT_SUPPORTED = -1090,
  E4_VERSION = -1095,
  E4_MEMO_CORRUPT = -1110,
  E4_MEMO_CREATE = -1120,
  E4_NAME_NOT_FOUND = -1420,
};

// Share modes of accessMode.
enum : int { OPEN4_DENY_NONE = 0, OPEN4_DENY_RW = 1, OPEN4_DENY_WRITE = 2 };

struct FILE4LAYER;  // the file layer's buffers and background threads (file4 owns it)

struct CODE4 {
  int structTag = 0;  // kStructTag once initialised

  // Settings, with the values code4init gives them.
  int autoOpen;              // 1
  int createTemp;            // 0
  short errDefaultUnique;    // 25
  int errOff;                // 0
  int errFieldName;          // 1
  int errOpen;               // 1
  int errExpr;               // 1
  unsigned char safety;      // 1
  short compatibility;       // 25
  short codePage;            // 0
  int errCreate;             // 1
  unsigned char accessMode;  // OPEN4_DENY_NONE
  short singleOpen;          // 1
  int readOnly;              // 0
  int readLock;              // 0
  int errGo;                 // 1
  int lockEnforce;           // 0
  int lockAttempts;          // -1: retry without end
  int lockDelay;             // 100 hundredths of a second
  short memSizeMemo;         // 512
  unsigned memSizeBuffer;    // 32768
  unsigned memSizeSortPool;  // 61440
  unsigned memSizeSortBuffer;  // 32768
  int log;                   // 1
  unsigned memSizeBlock;     // 1024: block size of index files
  // Pool sizing (initial and expansion counts of the handle pools).
  int memStartData, memExpandData;    // 10, 5
  int memStartIndex, memExpandIndex;  // 10, 5
  int memStartTag, memExpandTag;      // 10, 5
  int memStartBlock, memExpandBlock;  // 10, 10
  char datePicture[20];      // "MM/DD/YY"
  double autoIncrementStart; // 1.0
  int writeThrough;          // 0
  int memoryPercent;         // 25: share of physical memory for file buffers
  int optimize;              // -1
  int optimizeWrite;         // -1
  int collatingSequence;     // 0: machine order
  // Memory limits of the index code (bytes).
  size_t memSortLimit;       // 256 MiB: entry blocks and pointers of one sort of an index build
  size_t memIndexCache;      // 192 MiB: decoded nodes of every index of the context's open tables
  size_t memHeldBackKeys;    // 16 MiB: per tag, keys held back from the trees of exclusive indexes
                             // (0 puts every key straight into its tree)

  // Error state.
  int errorCode;
  long errorCode2;           // location code of the last error
  FILE4* errorLog;           // null when no error log is open

  // Open data files of this context (DATA4FILE list) and open data handles.
  DATA4FILE* dataFileList;
  DATA4* dataList;
  int transactionLogOpen;    // 1 while transactionLog is open
  FILE4* transactionLog;     // "C4.log", opened only when it exists

  // Index build progress: a fraction and a counter another thread may read.
  double progress;
  std::atomic<long> progressCount;
  int buildInProgress;

  // Work buffer used by f4str and friends.
  char* workBuffer;
  unsigned workBufferLen;

  FILE4LAYER* fileLayer;     // buffers, write-behind and read-ahead threads
  int initialised = 0;
  int noThreads = 0;         // set before code4init (it survives the zeroing): no background threads
};

// Context life cycle.
int code4init(CODE4* c4);
int code4initLow(CODE4* c4, long version, unsigned long structSize);
int code4initUndo(CODE4* c4);
int code4closeAll(CODE4* c4);
int code4unlock(CODE4* c4);
int code4liveCount();
const char* code4dateFormat(CODE4* c4);
int code4dateFormatSet(CODE4* c4, const char* picture);
// The index code's memory limits (settings memSortLimit, memIndexCache, memHeldBackKeys).
inline size_t code4memSortLimit(const CODE4* c4) { return c4->memSortLimit; }
inline size_t code4memIndexCache(const CODE4* c4) { return c4->memIndexCache; }
inline size_t code4memHeldBackKeys(const CODE4* c4) { return c4->memHeldBackKeys; }

// Error reporting: both return code. The context may be null.
int error4(CODE4* c4, int code, long location);
int error4describe(CODE4* c4, int code, long location, const char* d1, const char* d2, const char* d3);
const char* error4text(CODE4* c4, long code);
// Number of rows of the error table.
int error4tableSize();
long error4displayNumber(long location);
int error4set(CODE4* c4, int value);
int error4code(CODE4* c4);
// Opens the context's error log; create != 0 empties an existing file.
int error4logOpen(CODE4* c4, const char* fileName, int create);
int error4logClose(CODE4* c4);

// Transaction-log trigger, called by d4create and by every data-file open before they work: while
// `log` is nonzero and no log is open, opens "C4.log" in the current directory when it exists and
// keeps it open until code4initUndo. A missing log is not an error (errorCode is cleared). Returns 0
// (also when the log is already open) or an error.
int code4logTrigger(CODE4* c4);

// The data-file layer registers how code4closeAll and code4unlock reach the context's open data
// files. Until it does no data file can be open, and both do nothing.
struct CODE4DATAHOOKS {
  int (*closeAll)(CODE4* c4);   // closes every data file of the context
  int (*unlockAll)(CODE4* c4);  // releases every lock the context holds
};
void code4dataHooks(const CODE4DATAHOOKS* hooks);

// Structure check on entry of public operations: 0 when c4 is a live context, else raises
// E4_PARM ("Function was Passed an Invalid Structure Pointer") at location and returns it.
int code4check(CODE4* c4, long location);
