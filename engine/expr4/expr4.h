// Compiled dBASE-style expressions (EXPR4): text parsed into a type-checked postfix program bound to
// one open table, evaluated against its current record, and turned into index key bytes.
// Folder expr4/ (lexer, parser, type check, function table, evaluation, key encodings).
// Calls data4/field4/memo4 for record bytes; parsing runs on any thread, evaluation is serialised by
// one process-wide lock around the shared evaluation registers (engine/expr4/expr4eval.cpp).
#pragma once

#include <cstdint>

#include "engine/data4/data4.h"

struct E4REGS;
struct E4INFO;
// The evaluation routine of one postfix entry: pops its operands from the registers' result stack,
// writes its result at the entry's position in the evaluation buffer and pushes a pointer to it.
using E4ROUTINE = void (*)(E4REGS& r, const E4INFO& e);

constexpr int kExpr4MaxPending = 19;   // operands that may wait on the stack; the 20th is -440
constexpr int kExpr4MaxLength = 65535; // longest result of any entry, longer is -440
constexpr int kExpr4MemoMax = 1024;    // bytes of a memo field seen by an expression
constexpr int kExpr4MaxStrLength = 255;  // longest STR()/STRZERO() result
constexpr int kExpr4MaxNesting = 100;    // nested parentheses, calls and .NOT. while parsing

// One postfix entry.
struct E4INFO {
  E4ROUTINE routine;  // copied from the function table
  short functionI;    // index in the function table
  short numParms;     // operands actually supplied
  char type;          // result type letter
  char opType[3];     // types of the first three operands
  int pos;            // result position in the evaluation buffer
  int len;            // result length
  int opLen[3];       // lengths of the first three operands
  int i1, i2;         // folded values: STR length and decimals; SUBSTR/LEFT/RIGHT start (from 0) and
                      // count; PADL/PADR length
  FIELD4* field;      // field reference: the field, its handle and its offset in the record
  DATA4* data;
  unsigned fieldOffset;
  int fieldNumber;    // index of the field in its handle's fields
  int ownFile;        // the field belongs to the expression's own data file
  int constPos;       // constant: its position in the constant pool
};

// One compiled expression. Everything it needs for evaluation is allocated by the parse.
struct EXPR4 {
  CODE4* c4;
  DATA4* data;          // handle the field references of its own data file are bound to
  DATA4FILE* dataFile;  // the data file it was parsed for
  TAG4* tag;            // the tag it was parsed for, or null
  const char* source;   // the text exactly as given, zero terminated
  E4INFO* info;         // postfix entries
  int infoN;
  char type;            // result type
  int len;              // result length
  char* buf;            // evaluation buffer, bufLen bytes
  int bufLen;
  const char* constants;  // constant pool
  char* keyBuf;         // key bytes of the last expr4keyWith
  int keyBufLen;
  char* textBuf;        // text of the last expr4str
  int textBufLen;
  int hasTrim;          // TRIM, LTRIM or ALLTRIM occurs
  int nullable;         // a field of the expression may hold a null value
  int keyValueLen;      // key bytes of a result (machine collation, no null-flag byte)
  int lonePointer;      // the expression is one field whose bytes are the result in place
  char datePicture[20]; // the context's date picture when parsed (DTOC, CTOD)
};

// Parsing. expr4parseLow returns 0 and the expression, or the negative code of the failure (raised
// through the context when errExpr is 1). A non-null tag marks an expression for tag use: it may
// name no other data file. A context already in error refuses with -1.
int expr4parseLow(DATA4* data, const char* text, TAG4* tag, EXPR4** out);
EXPR4* expr4parse(DATA4* data, const char* text, TAG4* tag = nullptr);
void expr4free(EXPR4* expr);

// Members.
const char* expr4source(const EXPR4* expr);
int expr4type(const EXPR4* expr);
int expr4len(const EXPR4* expr);
DATA4* expr4data(const EXPR4* expr);

// Evaluation against the current record of the bound handle. expr4vary gives the result length and
// a pointer valid until the next evaluation of this expression. expr4true: 1 or 0 for a logical
// expression. expr4double: the result as a double. expr4str: the result as zero-terminated text in
// the expression's own buffer, and its length.
int expr4vary(EXPR4* expr, char** result);
int expr4true(EXPR4* expr);
int expr4double(EXPR4* expr, double* value);
int expr4str(EXPR4* expr, char** text);
// Rebinds the field references of the expression's own data file to another handle on that file.
int expr4context(EXPR4* expr, DATA4* data);

// Key production. A tag fills one EXPR4KEYINFO from its key expression when it is created or opened
// and builds every key through it.
using E4KEYROUTINE = int (*)(const char* value, int len, char* out);  // returns the key length
struct EXPR4KEYINFO {
  E4KEYROUTINE valueToKey;  // chosen once from the result type
  char type;            // result type the keys are built from
  unsigned char pad;    // pad byte of the tag: a blank for character keys, else 0
  int keyLen;           // bytes per key, the null-flag byte included
  int valueLen;         // key bytes after the null-flag byte
  int collation;        // 0: machine order (the only one built)
  int hasTrim;          // trailing zero bytes of character keys become blanks
  int nullFlag;         // keys begin with a null-flag byte: 0x00 null, 0x80 not null
  int plain;            // keys are only valueToKey's bytes: no null-flag byte, no characters
  int intAsNumber;      // a 32-bit integer keyed as a number (8 bytes), as other engines write it
};

// Fills info from the expression's result type and the context's collation: 0, or -1090 for a
// collation other than machine order on a character key.
int expr4keyInfo(EXPR4* expr, EXPR4KEYINFO* info);
// Other xBase engines key a 32-bit integer expression with the 8-byte number encoding (that of
// doubles) instead of the 4-byte integer one. Switches info, filled by expr4keyInfo, to that
// encoding for a tag whose stored key length says so: 0, or -1 when the result is not a 32-bit
// integer. Tags created by this engine keep the 4-byte encoding.
int expr4keyInfoIntAsNumber(EXPR4KEYINFO* info);
// Key length of the expression (machine collation).
int expr4keyLen(EXPR4* expr);
// Evaluates and converts the result to key bytes; returns the key length. The key points into the
// record, the evaluation buffer or the expression's key buffer, valid until the next evaluation.
int expr4keyWith(EXPR4* expr, char** key, const EXPR4KEYINFO* info);
// Search keys. expr4strToKey converts text given to a seek (the characters of a character key, UTF-16LE
// bytes of a wide key, or the value's text for any other key) and gives the key length in *outLen;
// out holds at least info->keyLen bytes. expr4doubleToKey returns the key length, or E4_SEEK_DOUBLE for
// a tag whose keys are not numbers. Neither raises an error.
int expr4strToKey(const EXPR4KEYINFO* info, const char* text, int len, char* out, int* outLen);
int expr4doubleToKey(const EXPR4KEYINFO* info, double value, char* out);
