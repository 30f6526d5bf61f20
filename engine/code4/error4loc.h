// Location codes: where an error was raised. A code is G*10000 + k for group G (9 operation names,
// 8 detailed descriptions, 6 class-layer operations, 4 setting accessors); entry k+1 of the group's
// table holds its (display number, text), entry 0 being empty. Each entry has a named constant.
//
// To add a raising site, append one X(...) line to its group's list below (before the end marker);
// codes follow list order, so never insert or reorder. Display numbers must stay unique and inside
// the group's range (tests check both).
#pragma once

// Group 9: engine operation names; display numbers 90122..99999.
#define ERROR4_LOCATIONS_9(X)                                  \
  X(L4_CODE4INIT, 91001, "code4init")                          \
  X(L4_CODE4INITUNDO, 91002, "code4initUndo")                  \
  X(L4_CODE4CLOSEALL, 91003, "code4closeAll")                  \
  X(L4_CODE4UNLOCK, 91004, "code4unlock")                      \
  X(L4_CODE4LOGTRIGGER, 91005, "code4logTrigger")              \
  X(L4_CODE4DATEFORMATSET, 91006, "code4dateFormatSet")        \
  X(L4_CODE4DATEFORMAT, 91007, "code4dateFormat")              \
  X(L4_ERROR4LOGOPEN, 90301, "error4logOpen")                  \
  X(L4_ERROR4LOGCLOSE, 90302, "error4logClose")                \
  X(L4_ERROR4LOGAPPEND, 90303, "error4logAppend")              \
  X(L4_FILE4CREATE, 90401, "file4create")                      \
  X(L4_FILE4CREATELOW, 90402, "file4createLow")                \
  X(L4_FILE4OPEN, 90403, "file4open")                          \
  X(L4_FILE4OPENLOW, 90404, "file4openLow")                    \
  X(L4_FILE4CLOSE, 90405, "file4close")                        \
  X(L4_FILE4LEN, 90406, "file4len")                            \
  X(L4_FILE4LENSET, 90407, "file4lenSet")                      \
  X(L4_FILE4READ, 90408, "file4read")                          \
  X(L4_FILE4READALL, 90409, "file4readAll")                    \
  X(L4_FILE4READALLLOW, 90410, "file4readAllLow")              \
  X(L4_FILE4READLOW, 90411, "file4readLow")                    \
  X(L4_FILE4READERROR, 90412, "file4readError")                \
  X(L4_FILE4WRITE, 90413, "file4write")                        \
  X(L4_FILE4WRITELOW, 90414, "file4writeLow")                  \
  X(L4_FILE4FLUSH, 90415, "file4flush")                        \
  X(L4_FILE4LOWFLUSH, 90416, "file4lowFlush")                  \
  X(L4_FILE4REFRESH, 90417, "file4refresh")                    \
  X(L4_FILE4LOCK, 90418, "file4lock")                          \
  X(L4_FILE4UNLOCK, 90419, "file4unlock")                      \
  X(L4_FILE4TEMP, 90420, "file4temp")                          \
  X(L4_FILE4TEMPLOW, 90421, "file4tempLow")                    \
  X(L4_FILE4OPTIMIZE, 90422, "file4optimize")                  \
  X(L4_FILE4OPTIMIZEWRITE, 90423, "file4optimizeWrite")        \
  X(L4_FILE4WRITEDELAY, 90424, "file4writeDelay")              \
  X(L4_FILE4SEQREADINIT, 90425, "file4seqReadInit")            \
  X(L4_FILE4SEQREAD, 90426, "file4seqRead")                    \
  X(L4_FILE4SEQREADALL, 90427, "file4seqReadAll")              \
  X(L4_FILE4SEQWRITEINIT, 90428, "file4seqWriteInit")          \
  X(L4_FILE4SEQWRITE, 90429, "file4seqWrite")                  \
  X(L4_FILE4SEQWRITEREPEAT, 90430, "file4seqWriteRepeat")      \
  X(L4_FILE4SEQWRITEFLUSH, 90431, "file4seqWriteFlush")        \
  X(L4_FILE4BUFFERFLUSH, 90432, "file4bufferFlush")            \
  X(L4_FILE4REMOVE, 90433, "file4remove")                      \
  X(L4_U4NAMECURRENT, 90201, "u4nameCurrent")                  \
  X(L4_U4NAMEEXT, 90202, "u4nameExt")                          \
  X(L4_D4APPEND, 91101, "d4append")                            \
  X(L4_D4APPENDSTART, 91102, "d4appendStart")                  \
  X(L4_D4CLOSE, 91201, "d4close")                              \
  X(L4_D4CREATE, 91401, "d4create")                            \
  X(L4_D4GO, 92001, "d4go")                                    \
  X(L4_D4WRITE, 92601, "d4write")                              \
  X(L4_D4WRITEDATA, 92602, "d4writeData")                      \
  X(L4_D4FIELDNUMBER, 93001, "d4fieldNumber")                  \
  X(L4_D4OPEN, 94301, "d4open")                                \
  X(L4_D4PACK, 94601, "d4pack")                                \
  X(L4_D4PACKDATA, 94602, "d4packData")                        \
  X(L4_MEMO4FILECREATE, 95207, "memo4fileCreate")              \
  X(L4_MEMO4FILEWRITEPART, 95208, "memo4fileWritePart")        \
  X(L4_D4ALIAS, 91301, "d4alias")                            \
  X(L4_D4ALIASSET, 91302, "d4aliasSet")                      \
  X(L4_D4APPENDBLANK, 91103, "d4appendBlank")                \
  X(L4_D4BLANK, 91501, "d4blank")                            \
  X(L4_D4CHANGED, 91502, "d4changed")                        \
  X(L4_D4DELETED, 91503, "d4deleted")                        \
  X(L4_D4RECCOUNT, 91504, "d4recCount")                      \
  X(L4_D4RECNO, 91505, "d4recNo")                            \
  X(L4_D4RECORD, 91506, "d4record")                          \
  X(L4_D4NUMFIELDS, 91507, "d4numFields")                    \
  X(L4_D4GOEOF, 92003, "d4goEof")                            \
  X(L4_D4GOBOF, 92004, "d4goBof")                            \
  X(L4_D4TOP, 92005, "d4top")                                \
  X(L4_D4BOTTOM, 92006, "d4bottom")                          \
  X(L4_D4SKIP, 92007, "d4skip")                              \
  X(L4_D4UPDATE, 92603, "d4update")                          \
  X(L4_D4UPDATERECORD, 92604, "d4updateRecord")              \
  X(L4_D4UPDATEHEADER, 92605, "d4updateHeader")              \
  X(L4_D4FLUSH, 92606, "d4flush")                            \
  X(L4_D4FIELDJ, 93002, "d4fieldJ")                          \
  X(L4_D4LOCK, 93501, "d4lock")                              \
  X(L4_D4LOCKAPPEND, 93502, "d4lockAppend")                  \
  X(L4_D4LOCKFILE, 93503, "d4lockFile")                      \
  X(L4_D4UNLOCK, 93504, "d4unlock")                          \
  X(L4_D4OPENPRODUCTIONINDEX, 94302, "d4openProductionIndex")\
  X(L4_D4CREATEPRODUCTIONINDEX, 91402, "d4createProductionIndex")\
  X(L4_D4VALIDATEMEMOIDS, 95301, "d4validateMemoIds")        \
  X(L4_MEMO4FILEOPEN, 95209, "memo4fileOpen")                \
  X(L4_MEMO4FILEREAD, 95210, "memo4fileRead")                \
  X(L4_MEMO4FILEWRITE, 95211, "memo4fileWrite")              \
  X(L4_F4ASSIGN, 97001, "f4assign")                          \
  X(L4_F4ASSIGNN, 97002, "f4assignN")                        \
  X(L4_F4ASSIGNWIDE, 97003, "f4assignWide")                  \
  X(L4_F4ASSIGNLONG, 97004, "f4assignLong")                  \
  X(L4_F4ASSIGNINT, 97005, "f4assignInt")                    \
  X(L4_F4ASSIGNDOUBLE, 97006, "f4assignDouble")              \
  X(L4_F4ASSIGNCURRENCY, 97007, "f4assignCurrency")          \
  X(L4_F4ASSIGNCHAR, 97008, "f4assignChar")                  \
  X(L4_F4ASSIGNNULL, 97009, "f4assignNull")                  \
  X(L4_F4ASSIGNPTR, 97010, "f4assignPtr")                    \
  X(L4_F4BLANK, 97011, "f4blank")                            \
  X(L4_F4STR, 97020, "f4str")                                \
  X(L4_F4LONG, 97021, "f4long")                              \
  X(L4_F4DOUBLE, 97022, "f4double")                          \
  X(L4_F4TRUE, 97023, "f4true")                              \
  X(L4_F4CHAR, 97024, "f4char")                              \
  X(L4_F4DATETIME, 97025, "f4dateTime")                      \
  X(L4_F4CURRENCY, 97026, "f4currency")                      \
  X(L4_F4NULL, 97027, "f4null")                              \
  X(L4_F4PTR, 97028, "f4ptr")                                \
  X(L4_F4MEMOASSIGN, 97101, "f4memoAssign")                  \
  X(L4_F4MEMOASSIGNN, 97102, "f4memoAssignN")                \
  X(L4_F4MEMOSETLEN, 97103, "f4memoSetLen")                  \
  X(L4_F4MEMOLEN, 97104, "f4memoLen")                        \
  X(L4_F4MEMOPTR, 97105, "f4memoPtr")                        \
  X(L4_F4MEMOFREE, 97106, "f4memoFree")                      \
  X(L4_EXPR4PARSE, 90901, "expr4parse")                      \
  X(L4_EXPR4VARY, 90902, "expr4vary")                        \
  X(L4_EXPR4TRUE, 90903, "expr4true")                        \
  X(L4_EXPR4KEY, 90904, "expr4key")                          \
  X(L4_EXPR4CONTEXT, 90905, "expr4context")                  \
  X(L4_EXPR4DOUBLE, 90906, "expr4double")                    \
  X(L4_EXPR4STR, 90907, "expr4str")                          \
  X(L4_EXPR4KEYINFO, 90908, "expr4keyInfo")                  \
  X(L4_EXPR4KEYLEN, 90909, "expr4keyLen")                    \
  X(L4_I4OPEN, 96101, "i4open") \
  X(L4_I4CLOSE, 96102, "i4close") \
  X(L4_I4CREATE, 96103, "i4create") \
  X(L4_I4REINDEX, 96104, "i4reindex") \
  X(L4_I4FLUSH, 96105, "i4flush") \
  X(L4_I4LOCK, 96106, "i4lock") \
  X(L4_I4VERSIONCHECK, 96107, "i4versionCheck") \
  X(L4_I4NODEREAD, 96108, "i4nodeRead") \
  X(L4_I4NODENEW, 96109, "i4nodeNew") \
  X(L4_I4CHECK, 96110, "i4check") \
  X(L4_T4ADD, 96120, "t4add") \
  X(L4_T4REMOVE, 96121, "t4remove") \
  X(L4_T4SEEK, 96122, "t4seek") \
  X(L4_T4SKIP, 96123, "t4skip") \
  X(L4_T4UNIQUESET, 96124, "t4uniqueSet") \
  X(L4_D4REINDEX, 96130, "d4reindex") \
  X(L4_D4SEEK, 96131, "d4seek") \
  X(L4_D4SEEKN, 96132, "d4seekN") \
  X(L4_D4SEEKDOUBLE, 96133, "d4seekDouble") \
  X(L4_D4SEEKNEXT, 96134, "d4seekNext") \
  X(L4_D4SEEKNEXTN, 96135, "d4seekNextN") \
  X(L4_D4SEEKNEXTDOUBLE, 96136, "d4seekNextDouble") \
  X(L4_D4TAG, 96140, "d4tag") \
  X(L4_D4TAGSELECT, 96141, "d4tagSelect") \
  X(L4_D4TAGDEFAULT, 96142, "d4tagDefault") \
  X(L4_D4TAGNEXT, 96143, "d4tagNext") \
  X(L4_D4TAGPREV, 96144, "d4tagPrev") \
  X(L4_D4TAGSELECTED, 96145, "d4tagSelected") \
  X(L4_D4APPENDKEYS, 96150, "d4appendKeys") \
  X(L4_D4WRITEKEYS, 96151, "d4writeKeys") \
  X(L4_SORT4INIT, 96160, "sort4init") \
  X(L4_SORT4PUT, 96161, "sort4put") \
  X(L4_SORT4GET, 96162, "sort4get") \
  X(L4_SORT4SPOOL, 96163, "sort4spoolWrite") \
  X(L4_D4VERIFY, 95302, "d4verify")                          \
  /* end of group 9 */

// Group 8: detailed descriptions; display numbers 80401..89004.
#define ERROR4_LOCATIONS_8(X)                                                                        \
  X(L4_DESC_ILLEGAL_FIELD_DATA, 81404, "illegal field data")                                         \
  X(L4_DESC_TOO_MANY_FIELDS, 81405, "too many fields")                                               \
  X(L4_DESC_TAG_NOT_FOUND, 81406, "tag not found")                                                   \
  X(L4_DESC_CREATE_UNNAMED_TEMP, 81407, "create failed on unnamed temporary file")                   \
  X(L4_DESC_TOO_MANY_FIELDS_TEMP, 81408, "too many fields on unnamed temporary file")                \
  X(L4_DESC_FIELD_FUNCTION_TYPE, 81409, "field function not supported for given field type")         \
  X(L4_DESC_AUTOINCREMENT_TWICE, 81410, "cannot have more than 1 field with r4autoIncrement set on") \
  X(L4_DESC_AUTOINCREMENT_TYPE, 81411,                                                               \
    "r4autoIncrement option set for non-valid field type (only valid for r4double field types)")     \
  X(L4_DESC_STRUCT_SIZE, 81507, "structure size mismatch")                                           \
  X(L4_DESC_DATABASE_CORRUPT, 83805, "database corruption detected")                                 \
  X(L4_DESC_DATA_FILE_SHORT, 84306, "data file shorter than required header length (corrupt or invalid)") \
  X(L4_DESC_INVALID_FIELD_TYPE, 80501, "invalid field type")                                         \
  X(L4_DESC_TEMP_WORK_FILE, 80605, "error creating temporary working file")                          \
  X(L4_DESC_CREATE_OPEN_ELSEWHERE, 81304, "attempt to create file which is opened by another client") \
  X(L4_DESC_WRITE_READ_ONLY, 81305, "attempt to write to a read-only file")                          \
  X(L4_DESC_WRITE_NONEXISTENT, 81306, "attempt to d4write record to a non-existant record")          \
  X(L4_DESC_MORE_RESTRICTIVE_ACCESS, 81307,                                                          \
    "attempt to get an additional handle on an open data file but with a more restrictive access level not supported") \
  X(L4_DESC_VERSION_UNSUPPORTED, 84307,                                                              \
    "Your current version of the engine does not support this table.  Upgrade to a newer version of the engine.") \
  X(L4_DESC_MEM_SIZE_BLOCK, 85201, "'CODE4.memSizeBlock' is an illegal value")                       \
  X(L4_DESC_MEMO_SIZE, 85202, "invalid memo size (too small or too large for operating system)")    \
  X(L4_DESC_FILE_BUFFER_WRITE, 80406, "writing file buffer to disk failed")                          \
  X(L4_DESC_BACKGROUND_WRITE, 80407, "queued write to file failed")                                  \
  X(L4_DESC_NULL_HANDLE, 80408, "null file handle")                                                  \
  X(L4_DESC_FIELD_NAME_INVALID, 81412, "field name empty or used twice")\
  X(L4_DESC_FIELD_LENGTH, 81413, "field length or decimals out of range for the field type")\
  X(L4_DESC_PRODUCTION_CLOSE, 86001, "Cannot close a production index file using i4close(), must close via d4close()") \
  X(L4_DESC_INDEX_CREATE_ACCESS, 86002, "cannot create/remove tag/file for non-exclusive opened data handle") \
  X(L4_DESC_INDEX_OPEN, 86003, "index file already open") \
  X(L4_DESC_DATA_LOCK, 86004, "Unable to obtain required data file lock") \
  X(L4_DESC_TAG_CREATE, 86005, "error creating tag") \
  X(L4_DESC_EXPR_LENGTH, 86006, "expression/filter source length > max allowable chars for index") \
  /* end of group 8 */

// Group 6: class-layer operations; display numbers 60101..61302.
#define ERROR4_LOCATIONS_6(X)                                  \
  X(L4_CODE4_INIT, 60101, "Code4::init")                       \
  X(L4_CODE4_INITUNDO, 60102, "Code4::initUndo")               \
  X(L4_DATA4_CREATE, 60201, "Data4::create")                   \
  X(L4_FIELD4INFO_FIELD4INFO, 60501, "Field4info::Field4info") \
  X(L4_STR4_ASSIGNLONG, 61001, "Str4::assignLong")             \
  X(L4_TAG4INFO_ADD, 61201, "Tag4info::add")                   \
  X(L4_TAG4INFO_TAG4INFO, 61202, "Tag4info::Tag4info") \
  X(L4_TAG4INFO_DEL, 61203, "Tag4info::del") \
  X(L4_TAG4INFO_ADDINDEXTAGS, 61204, "Tag4info::add_index_tags") \
  X(L4_INDEX4_CREATE, 61301, "Index4::create") \
  X(L4_INDEX4_OPEN, 61302, "Index4::open") \
  X(L4_DATA4_OPEN, 60202, "Data4::open")                     \
  X(L4_FIELD4INFO_ADD, 60502, "Field4info::add")             \
  X(L4_FIELD4_INIT, 60601, "Field4::init")                   \
  X(L4_FIELD4MEMO_SETLEN, 60701, "Field4memo::setLen")       \
  X(L4_STR4_ASSIGNDOUBLE, 61002, "Str4::assignDouble")       \
  X(L4_STR4_ASSIGN, 61003, "Str4::assign")                   \
  X(L4_STR4_SET, 61004, "Str4::set")                         \
  X(L4_STR4_LOCKCHECK, 61005, "Str4::lockCheck")             \
  /* end of group 6 */

// Group 4: setting accessors; display numbers 40101..40201.
#define ERROR4_LOCATIONS_4(X)                                        \
  X(L4_CODE4AUTOOPEN, 40101, "code4autoOpen()")                      \
  X(L4_CODE4CREATETEMP, 40102, "code4createTemp()")                  \
  X(L4_CODE4ERRDEFAULTUNIQUE, 40103, "code4errDefaultUnique()")      \
  X(L4_CODE4ERROFF, 40104, "code4errOff()")                          \
  X(L4_CODE4ERRFIELDNAME, 40105, "code4errFieldName()")              \
  X(L4_CODE4ERROPEN, 40106, "code4errOpen()")                        \
  X(L4_CODE4ERREXPR, 40107, "code4errExpr()")                        \
  X(L4_CODE4SAFETY, 40108, "code4safety()")                          \
  X(L4_CODE4COMPATIBILITY, 40109, "code4compatibility()")            \
  X(L4_CODE4CODEPAGE, 40110, "code4codePage()")                      \
  X(L4_CODE4ERRCREATE, 40111, "code4errCreate()")                    \
  X(L4_CODE4ACCESSMODE, 40112, "code4accessMode()")                  \
  X(L4_CODE4SINGLEOPEN, 40113, "code4singleOpen()")                  \
  X(L4_CODE4READONLY, 40114, "code4readOnly()")                      \
  X(L4_CODE4READLOCK, 40115, "code4readLock()")                      \
  X(L4_CODE4ERRGO, 40116, "code4errGo()")                            \
  X(L4_CODE4LOCKENFORCE, 40117, "code4lockEnforce()")                \
  X(L4_CODE4LOCKATTEMPTS, 40118, "code4lockAttempts()")              \
  X(L4_CODE4LOCKDELAY, 40119, "code4lockDelay()")                    \
  X(L4_CODE4MEMSIZEMEMO, 40120, "code4memSizeMemo()")                \
  X(L4_CODE4MEMSIZEBUFFER, 40121, "code4memSizeBuffer()")            \
  X(L4_CODE4MEMSIZESORTPOOL, 40122, "code4memSizeSortPool()")        \
  X(L4_CODE4MEMSIZESORTBUFFER, 40123, "code4memSizeSortBuffer()")    \
  X(L4_CODE4MEMSIZEBLOCK, 40124, "code4memSizeBlock()")              \
  X(L4_CODE4LOG, 40125, "code4log()")                                \
  X(L4_CODE4OPTIMIZE, 40126, "code4optimize()")                      \
  X(L4_CODE4OPTIMIZEWRITE, 40127, "code4optimizeWrite()")            \
  X(L4_CODE4AUTOINCREMENTSTART, 40128, "code4autoIncrementStart()")  \
  /* end of group 4 */

// Entry numbers inside each group (internal), then the location codes themselves.
#define ERROR4_LOC_INDEX(name, display, text) name##_K,
// Each item becomes name_K, its position in the list counting from 0, and ERROR4_LOC9_COUNT ends
// up equal to the number of items. That is one less than the count error4locationTable reports,
// which includes the empty entry. Because the number is the position, inserting or moving a line
// renumbers every code after it. Display numbers are stored apart and may come in any order: 91301
// follows 95208 in this list.
enum ERROR4LOC9 : long { ERROR4_LOCATIONS_9(ERROR4_LOC_INDEX) ERROR4_LOC9_COUNT };
// Group 8 is numbered by position the same way. L4_DESC_ILLEGAL_FIELD_DATA_K is 0,
// L4_DESC_TOO_MANY_FIELDS_K is 1, and L4_DESC_STRUCT_SIZE_K is 8.
enum ERROR4LOC8 : long { ERROR4_LOCATIONS_8(ERROR4_LOC_INDEX) ERROR4_LOC8_COUNT };
// Group 6 is numbered by position too. L4_CODE4_INIT_K is 0, and L4_DATA4_OPEN_K is 11 because
// eleven items precede it, even though its display number 60202 sits near the start of the range.
enum ERROR4LOC6 : long { ERROR4_LOCATIONS_6(ERROR4_LOC_INDEX) ERROR4_LOC6_COUNT };
// Group 4 has 28 items, so ERROR4_LOC4_COUNT is 28 and L4_CODE4AUTOINCREMENTSTART_K, the last
// item, is 27.
enum ERROR4LOC4 : long { ERROR4_LOCATIONS_4(ERROR4_LOC_INDEX) ERROR4_LOC4_COUNT };
#undef ERROR4_LOC_INDEX

// A location code is the group base plus the position; it is not the display number.
// L4_CODE4LOGTRIGGER_K is 4, so L4_CODE4LOGTRIGGER is 90004, and its table entry (index 5) carries
// the display number 91005. error4location recovers the group by dividing by 10000 and the
// position by taking the remainder, so positions must stay below 10000 for a code to map back to
// its own group.
#define ERROR4_LOC_CODE9(name, display, text) constexpr long name = 90000L + name##_K;
// Group 8 codes start at 80000. For example, L4_DESC_STRUCT_SIZE at position 8 is 80008, and it
// looks up entry 9 with display number 81507.
#define ERROR4_LOC_CODE8(name, display, text) constexpr long name = 80000L + name##_K;
// Group 6 codes start at 60000. For example, L4_DATA4_OPEN is 60011, and its entry 12 holds
// display number 60202 with the text "Data4::open".
#define ERROR4_LOC_CODE6(name, display, text) constexpr long name = 60000L + name##_K;
// Group 4 codes start at 40000. L4_CODE4AUTOOPEN is exactly 40000, which clears the below-10000
// test in error4location and finds entry 1, {40101, "code4autoOpen()"}.
#define ERROR4_LOC_CODE4(name, display, text) constexpr long name = 40000L + name##_K;
// Each list is expanded a third time, into one constexpr long per name at namespace scope. Const
// namespace-scope variables have internal linkage, so every file that includes this header gets
// its own copies without conflicting definitions. These constants are what raising sites pass as
// the location argument, as code4logTrigger does with L4_CODE4LOGTRIGGER for code4check and
// error4.
ERROR4_LOCATIONS_9(ERROR4_LOC_CODE9)
ERROR4_LOCATIONS_8(ERROR4_LOC_CODE8)
ERROR4_LOCATIONS_6(ERROR4_LOC_CODE6)
ERROR4_LOCATIONS_4(ERROR4_LOC_CODE4)
#undef ERROR4_LOC_CODE9
#undef ERROR4_LOC_CODE8
#undef ERROR4_LOC_CODE6
#undef ERROR4_LOC_CODE4

// One entry of a location table.
struct ERROR4LOCATION {
  // The number an entry is known by, which is separate from the location code that finds it. It is
  // 0 only in the empty entry 0, and error4location never returns that entry because the entry
  // index it computes is at least 1.
  long display;
  // The text that locationText in error4format.cpp hands to both the standard-error display and
  // the error-log record. It is null only in entry 0.
  const char* text;
};

// The table of group g (4, 6, 8 or 9) and its entry count including the empty entry 0; null and 0
// for any other group.
const ERROR4LOCATION* error4locationTable(int group, int* count);
// The entry of a location code, or null when it has none.
const ERROR4LOCATION* error4location(long location);
