// The constant function table that drives parsing, type checking and evaluation of expressions:
// every operator, function, field reference and constant with its code, priority, result type and
// parameter types, and the lookups the parser makes in it. Read-only; any thread.
#pragma once

#include "engine/internal.h"

#include "engine/expr4/expr4.h"

// One table entry. Overloads of one name follow each other and share the code; only the first
// carries the name.
struct E4FUNCTION {
  E4ROUTINE routine;
  const char* name;        // null for overloads and internal entries
  short code;              // shared by all overloads; -1 ends the table
  unsigned char nameLen;
  unsigned char priority;  // operators only; 0 for functions and constants
  char type;               // result type letter (0: none fixed)
  signed char numParms;    // -1: any number
  char parms[3];           // parameter type letters
};

extern const E4FUNCTION e4functions[];

// Codes shared by the overloads of one operator or function.
enum E4CODE : short {
  E4C_FIELD = 0, E4C_NUM_CONST = 8, E4C_STR_CONST = 9, E4C_TRUE = 14, E4C_FALSE = 16, E4C_NOT = 18,
  E4C_OR = 20, E4C_AND = 22, E4C_ADD = 25, E4C_SUB = 30, E4C_EQ = 40, E4C_NE = 50, E4C_GE = 60,
  E4C_LE = 70, E4C_GT = 80, E4C_LT = 90, E4C_POWER = 100, E4C_MULTIPLY = 102, E4C_DIVIDE = 105,
  E4C_CONTAIN = 110, E4C_CHR = 120, E4C_DEL = 130, E4C_STR = 140, E4C_STRZERO = 145, E4C_SUBSTR = 150,
  E4C_TIME = 160, E4C_UPPER = 170, E4C_DTOS = 180, E4C_DTOC = 200, E4C_TRIM = 220, E4C_LTRIM = 230,
  E4C_ALLTRIM = 235, E4C_LEFT = 240, E4C_RIGHT = 245, E4C_PADL = 246, E4C_PADR = 247, E4C_IIF = 250,
  E4C_DATETIME = 259, E4C_STOD = 260, E4C_CTOD = 270, E4C_DATE = 280, E4C_DAY = 290, E4C_MONTH = 310,
  E4C_YEAR = 340, E4C_DELETED = 350, E4C_RECCOUNT = 360, E4C_RECNO = 370, E4C_VAL = 380,
  E4C_L2BIN = 385, E4C_CALC = 390, E4C_TOTAL = 400, E4C_PAGENO = 410, E4C_DESCEND = 420,
  E4C_ASCEND = 430, E4C_END = -1,
};

// Indexes of the internal entries (field references by field type, then the two constants).
enum E4INTERNAL : short {
  E4I_FIELD_C = 0, E4I_FIELD_W, E4I_FIELD_O, E4I_FIELD_C_COPY, E4I_FIELD_W_COPY, E4I_FIELD_L,
  E4I_FIELD_DATE_DOUBLE, E4I_FIELD_DATE_TEXT, E4I_FIELD_NUM_DOUBLE, E4I_FIELD_NUM_TEXT,
  E4I_FIELD_CURRENCY, E4I_FIELD_DOUBLE, E4I_FIELD_INT, E4I_FIELD_P, E4I_FIELD_Q, E4I_FIELD_R,
  E4I_FIELD_DATETIME, E4I_FIELD_INT_DOUBLE, E4I_FIELD_CURRENCY_DOUBLE, E4I_FIELD_1, E4I_FIELD_2,
  E4I_FIELD_3, E4I_FIELD_4, E4I_FIELD_MEMO, E4I_NUM_CONST, E4I_STR_CONST,
  E4I_FIRST_LOGICAL,  // .TRUE. .T. .FALSE. .F. .NOT. ! follow
};

// Table ranges searched by the parser: logical constants and negation, binary operators, functions.
int e4firstOperator();
int e4firstFunction();
int e4tableSize();  // entries before the end entry

// The first entry in [first, last) whose name, compared without regard to case, is a prefix of the
// text (at most 8 characters of it are looked at): its index, or -1.
int e4lookupPrefix(const char* text, int first, int last);
// The function entry whose name is exactly the given identifier (any case): its index, or -1.
int e4lookupFunction(const char* name, int len);
// The field-reference entry for a stored field type, or -1 for a type expressions cannot use.
int e4fieldEntry(char fieldType);
