// The stages between expression text and a compiled EXPR4: the operator-precedence parse into
// postfix nodes (expr4parse.cpp), the type check and layout pass (expr4massage.cpp), and the field
// and alias lookups they make against open tables (expr4bind.cpp). Local state only; any thread.
#pragma once

#include "engine/internal.h"

#include <vector>

#include "engine/expr4/expr4.h"

// One postfix node as the parser emits it.
struct E4NODE {
  short fn = 0;          // function-table index
  short numParms = 0;    // operands supplied
  int folded[2] = {0, 0};  // folded numeric parameters (STR length and decimals, SUBSTR start and
                           // count, LEFT/RIGHT/PADL/PADR count)
  int foldedN = 0;       // how many of them were given
  double num = 0;        // numeric constant
  int textPos = 0;       // string constant: its characters in the source text
  int textLen = 0;
  FIELD4* field = nullptr;  // field reference
  DATA4* data = nullptr;
};

// Parses text into postfix nodes: 0 or a negative code of the expression error table.
int e4parseText(DATA4* data, TAG4* tag, const char* text, std::vector<E4NODE>* nodes);

// The type check and layout result: entries with routine, types, lengths and positions (constant
// positions are filled when the expression is assembled).
struct E4LAYOUT {
  std::vector<E4INFO> info;
  char type = 0;
  int len = 0;
  int bufLen = 0;
  int hasTrim = 0;
  int nullable = 0;
};

// Checks the node types, resolves overloads with their implicit conversions and lays the results
// out in the evaluation buffer: 0 or a negative code. dateTextLen is the length DTOC produces.
int e4massage(const std::vector<E4NODE>& nodes, int dateTextLen, E4LAYOUT* out);

// Key length of a value of the given result type and length (machine collation, no null byte).
int e4keyValueLen(char type, int len);

// Lookups against open tables. e4bindField: 0, -490 for a name longer than 10 characters, -210
// for a field the table does not have, -460 for a field type expressions cannot use.
int e4bindField(DATA4* data, const char* name, int len, FIELD4** field);
// The open handle of the context whose alias is name (any case), or null.
DATA4* e4bindAlias(CODE4* c4, const char* name, int len);
