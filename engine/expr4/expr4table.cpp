// The function table of the expression language, in its fixed order: internal field and constant
// entries, logical constants and negation, binary operators, then functions; and the name lookups
// the parser makes in it.
#include "engine/expr4/expr4table.h"

#include <cstring>

#include "engine/expr4/expr4funcs.h"

namespace {

// Priority of entries that are not operators. The operators in the table use priorities 3 to 9.
constexpr unsigned char kNoPriority = 0;

}  // namespace

// clang-format off
const E4FUNCTION e4functions[] = {
  // Internal entries: field references by field type, then the numeric and the string constant.
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'C', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'W', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'O', 0, {}},
  {e4fieldCopy, nullptr, E4C_FIELD, 0, 0, 'C', 0, {}},
  {e4fieldCopy, nullptr, E4C_FIELD, 0, 0, 'W', 0, {}},
  {e4fieldLogical, nullptr, E4C_FIELD, 0, 0, 'L', 0, {}},
  {e4fieldDateDouble, nullptr, E4C_FIELD, 0, 0, 'd', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'D', 0, {}},
  {e4fieldNumDouble, nullptr, E4C_FIELD, 0, 0, 'n', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'N', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'Y', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'n', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'I', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'P', 0, {}},
  {e4fieldShortSigned, nullptr, E4C_FIELD, 0, 0, 'Q', 0, {}},
  {e4fieldShortUnsigned, nullptr, E4C_FIELD, 0, 0, 'R', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, 'T', 0, {}},
  {e4fieldIntDouble, nullptr, E4C_FIELD, 0, 0, 'n', 0, {}},
  {e4fieldCurrencyDouble, nullptr, E4C_FIELD, 0, 0, 'n', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, '1', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, '2', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, '3', 0, {}},
  {e4fieldPtr, nullptr, E4C_FIELD, 0, 0, '4', 0, {}},
  {e4fieldMemo, nullptr, E4C_FIELD, 0, 0, 'C', 0, {}},
  {e4constant, nullptr, E4C_NUM_CONST, 0, 0, 'n', 0, {}},
  {e4constant, nullptr, E4C_STR_CONST, 0, 0, 'C', 0, {}},

  // Logical constants and negation (entries 26 to 31).
  {e4true, ".TRUE.", E4C_TRUE, 6, 0, 'L', 0, {}},
  {e4true, ".T.", E4C_TRUE, 3, 0, 'L', 0, {}},
  {e4false, ".FALSE.", E4C_FALSE, 7, 0, 'L', 0, {}},
  {e4false, ".F.", E4C_FALSE, 3, 0, 'L', 0, {}},
  {e4not, ".NOT.", E4C_NOT, 5, 5, 'L', 1, {'L'}},
  {e4not, "!", E4C_NOT, 1, 5, 'L', 1, {'L'}},

  // Binary operators.
  {e4or, ".OR.", E4C_OR, 4, 3, 'L', -1, {'L'}},
  {e4and, ".AND.", E4C_AND, 5, 4, 'L', -1, {'L'}},

  {e4concat, "+", E4C_ADD, 1, 7, 'C', 2, {'C', 'C'}},
  {e4concat, nullptr, E4C_ADD, 0, 7, 'W', 2, {'W', 'W'}},
  {e4concat, nullptr, E4C_ADD, 0, 7, 'O', 2, {'O', 'O'}},
  {e4add, nullptr, E4C_ADD, 0, 7, 'n', 2, {'n', 'n'}},
  {e4addDate, nullptr, E4C_ADD, 0, 7, 'd', 2, {'n', 'd'}},
  {e4addDate, nullptr, E4C_ADD, 0, 7, 'd', 2, {'d', 'n'}},

  {e4concatTrim, "-", E4C_SUB, 1, 7, 'C', 2, {'C', 'C'}},
  {e4sub, nullptr, E4C_SUB, 0, 7, 'n', 2, {'n', 'n'}},
  {e4subDate, nullptr, E4C_SUB, 0, 7, 'n', 2, {'d', 'd'}},
  {e4subDays, nullptr, E4C_SUB, 0, 7, 'd', 2, {'d', 'n'}},

  {e4compare<E4CMP_NE, E4KIND_STR>, "#", E4C_NE, 1, 6, 'L', 2, {'C', 'C'}},
  {e4compare<E4CMP_NE, E4KIND_STR>, "<>", E4C_NE, 2, 6, 'L', 2, {'C', 'C'}},
  {e4compare<E4CMP_NE, E4KIND_NUM>, nullptr, E4C_NE, 0, 6, 'L', 2, {'n', 'n'}},
  {e4compare<E4CMP_NE, E4KIND_NUM>, nullptr, E4C_NE, 0, 6, 'L', 2, {'d', 'd'}},
  {e4compare<E4CMP_NE, E4KIND_LOG>, nullptr, E4C_NE, 0, 6, 'L', 2, {'L', 'L'}},
  {e4compare<E4CMP_NE, E4KIND_CUR>, nullptr, E4C_NE, 0, 6, 'L', 2, {'Y', 'Y'}},
  {e4compare<E4CMP_NE, E4KIND_TIME>, nullptr, E4C_NE, 0, 6, 'L', 2, {'T', 'T'}},

  {e4compare<E4CMP_GE, E4KIND_STR>, ">=", E4C_GE, 2, 6, 'L', 2, {'C', 'C'}},
  {e4compare<E4CMP_GE, E4KIND_STR>, "=>", E4C_GE, 2, 6, 'L', 2, {'C', 'C'}},
  {e4compare<E4CMP_GE, E4KIND_NUM>, nullptr, E4C_GE, 0, 6, 'L', 2, {'n', 'n'}},
  {e4compare<E4CMP_GE, E4KIND_NUM>, nullptr, E4C_GE, 0, 6, 'L', 2, {'d', 'd'}},
  {e4compare<E4CMP_GE, E4KIND_CUR>, nullptr, E4C_GE, 0, 6, 'L', 2, {'Y', 'Y'}},
  {e4compare<E4CMP_GE, E4KIND_TIME>, nullptr, E4C_GE, 0, 6, 'L', 2, {'T', 'T'}},

  {e4compare<E4CMP_LE, E4KIND_STR>, "<=", E4C_LE, 2, 6, 'L', 2, {'C', 'C'}},
  {e4compare<E4CMP_LE, E4KIND_STR>, "=<", E4C_LE, 2, 6, 'L', 2, {'C', 'C'}},
  {e4compare<E4CMP_LE, E4KIND_NUM>, nullptr, E4C_LE, 0, 6, 'L', 2, {'n', 'n'}},
  {e4compare<E4CMP_LE, E4KIND_NUM>, nullptr, E4C_LE, 0, 6, 'L', 2, {'d', 'd'}},
  {e4compare<E4CMP_LE, E4KIND_CUR>, nullptr, E4C_LE, 0, 6, 'L', 2, {'Y', 'Y'}},
  {e4compare<E4CMP_LE, E4KIND_TIME>, nullptr, E4C_LE, 0, 6, 'L', 2, {'T', 'T'}},

  {e4compare<E4CMP_EQ, E4KIND_STR>, "=", E4C_EQ, 1, 6, 'L', 2, {'C', 'C'}},
  {e4compare<E4CMP_EQ, E4KIND_LOG>, nullptr, E4C_EQ, 0, 6, 'L', 2, {'L', 'L'}},
  {e4compare<E4CMP_EQ, E4KIND_NUM>, nullptr, E4C_EQ, 0, 6, 'L', 2, {'n', 'n'}},
  {e4compare<E4CMP_EQ, E4KIND_NUM>, nullptr, E4C_EQ, 0, 6, 'L', 2, {'d', 'd'}},
  {e4compare<E4CMP_EQ, E4KIND_CUR>, nullptr, E4C_EQ, 0, 6, 'L', 2, {'Y', 'Y'}},
  {e4compare<E4CMP_EQ, E4KIND_TIME>, nullptr, E4C_EQ, 0, 6, 'L', 2, {'T', 'T'}},

  {e4compare<E4CMP_GT, E4KIND_STR>, ">", E4C_GT, 1, 6, 'L', 2, {'C', 'C'}},
  {e4compare<E4CMP_GT, E4KIND_NUM>, nullptr, E4C_GT, 0, 6, 'L', 2, {'n', 'n'}},
  {e4compare<E4CMP_GT, E4KIND_NUM>, nullptr, E4C_GT, 0, 6, 'L', 2, {'d', 'd'}},
  {e4compare<E4CMP_GT, E4KIND_CUR>, nullptr, E4C_GT, 0, 6, 'L', 2, {'Y', 'Y'}},
  {e4compare<E4CMP_GT, E4KIND_TIME>, nullptr, E4C_GT, 0, 6, 'L', 2, {'T', 'T'}},

  {e4compare<E4CMP_LT, E4KIND_STR>, "<", E4C_LT, 1, 6, 'L', 2, {'C', 'C'}},
  {e4compare<E4CMP_LT, E4KIND_NUM>, nullptr, E4C_LT, 0, 6, 'L', 2, {'n', 'n'}},
  {e4compare<E4CMP_LT, E4KIND_NUM>, nullptr, E4C_LT, 0, 6, 'L', 2, {'d', 'd'}},
  {e4compare<E4CMP_LT, E4KIND_CUR>, nullptr, E4C_LT, 0, 6, 'L', 2, {'Y', 'Y'}},
  {e4compare<E4CMP_LT, E4KIND_TIME>, nullptr, E4C_LT, 0, 6, 'L', 2, {'T', 'T'}},

  {e4power, "^", E4C_POWER, 1, 9, 'n', 2, {'n', 'n'}},
  {e4power, "**", E4C_POWER, 2, 9, 'n', 2, {'n', 'n'}},
  {e4multiply, "*", E4C_MULTIPLY, 1, 8, 'n', 2, {'n', 'n'}},
  {e4divide, "/", E4C_DIVIDE, 1, 8, 'n', 2, {'n', 'n'}},
  {e4contain, "$", E4C_CONTAIN, 1, 6, 'L', 2, {'C', 'C'}},

  // Functions. The parameter counts of STR, STRZERO, SUBSTR, LEFT, RIGHT, PADL and PADR count the
  // operand only: their numeric parameters are folded into the entry by the parser.
  {e4chr, "CHR", E4C_CHR, 3, kNoPriority, 'C', 1, {'n'}},
  {e4del, "DEL", E4C_DEL, 3, kNoPriority, 'C', 0, {}},
  {e4str, "STR", E4C_STR, 3, kNoPriority, 'C', 1, {'n'}},
  {e4strWide, nullptr, E4C_STR, 0, kNoPriority, 'C', 1, {'W'}},
  {e4strZero, "STRZERO", E4C_STRZERO, 7, kNoPriority, 'C', 1, {'n'}},
  {e4substr, "SUBSTR", E4C_SUBSTR, 6, kNoPriority, 'C', 1, {'C'}},
  {e4time, "TIME", E4C_TIME, 4, kNoPriority, 'C', 0, {}},
  {e4upper, "UPPER", E4C_UPPER, 5, kNoPriority, 'C', 1, {'C'}},
  {e4dtosText, "DTOS", E4C_DTOS, 4, kNoPriority, 'C', 1, {'D'}},
  {e4dtosDouble, nullptr, E4C_DTOS, 0, kNoPriority, 'C', 1, {'d'}},
  {e4dtocText, "DTOC", E4C_DTOC, 4, kNoPriority, 'C', 1, {'D'}},
  {e4dtocDouble, nullptr, E4C_DTOC, 0, kNoPriority, 'C', 1, {'d'}},
  {e4trim, "TRIM", E4C_TRIM, 4, kNoPriority, 'C', 1, {'C'}},
  {e4ltrim, "LTRIM", E4C_LTRIM, 5, kNoPriority, 'C', 1, {'C'}},
  {e4alltrim, "ALLTRIM", E4C_ALLTRIM, 7, kNoPriority, 'C', 1, {'C'}},
  {e4substr, "LEFT", E4C_LEFT, 4, kNoPriority, 'C', 1, {'C'}},
  {e4substr, "RIGHT", E4C_RIGHT, 5, kNoPriority, 'C', 1, {'C'}},
  {e4padl, "PADL", E4C_PADL, 4, kNoPriority, 'C', 1, {'C'}},
  {e4padr, "PADR", E4C_PADR, 4, kNoPriority, 'C', 1, {'C'}},
  {e4iif, "IIF", E4C_IIF, 3, kNoPriority, 'C', 3, {'L', 'C', 'C'}},
  {e4iif, nullptr, E4C_IIF, 0, kNoPriority, 'n', 3, {'L', 'n', 'n'}},
  {e4iif, nullptr, E4C_IIF, 0, kNoPriority, 'd', 3, {'L', 'd', 'd'}},
  {e4iif, nullptr, E4C_IIF, 0, kNoPriority, 'L', 3, {'L', 'L', 'L'}},
  {e4dateTime, "DATETIME", E4C_DATETIME, 8, kNoPriority, 'T', 3, {'n', 'n', 'n'}},
  {e4stod, "STOD", E4C_STOD, 4, kNoPriority, 'd', 1, {'C'}},
  {e4ctod, "CTOD", E4C_CTOD, 4, kNoPriority, 'd', 1, {'C'}},
  {e4date, "DATE", E4C_DATE, 4, kNoPriority, 'd', 0, {}},
  {e4datePartText<E4PART_DAY>, "DAY", E4C_DAY, 3, kNoPriority, 'n', 1, {'D'}},
  {e4datePartDouble<E4PART_DAY>, nullptr, E4C_DAY, 0, kNoPriority, 'n', 1, {'d'}},
  {e4datePartText<E4PART_MONTH>, "MONTH", E4C_MONTH, 5, kNoPriority, 'n', 1, {'D'}},
  {e4datePartDouble<E4PART_MONTH>, nullptr, E4C_MONTH, 0, kNoPriority, 'n', 1, {'d'}},
  {e4datePartText<E4PART_YEAR>, "YEAR", E4C_YEAR, 4, kNoPriority, 'n', 1, {'D'}},
  {e4datePartDouble<E4PART_YEAR>, nullptr, E4C_YEAR, 0, kNoPriority, 'n', 1, {'d'}},
  {e4deleted, "DELETED", E4C_DELETED, 7, kNoPriority, 'L', 0, {}},
  {e4recCount, "RECCOUNT", E4C_RECCOUNT, 8, kNoPriority, 'n', 0, {}},
  {e4recNo, "RECNO", E4C_RECNO, 5, kNoPriority, 'n', 0, {}},
  {e4val, "VAL", E4C_VAL, 3, kNoPriority, 'n', 1, {'C'}},
  {e4l2bin, "L2BIN", E4C_L2BIN, 5, kNoPriority, 'C', 1, {'n'}},
  // Named calculations: no creator in this system, so no name reaches them.
  {nullptr, nullptr, E4C_CALC, 0, kNoPriority, 0, 0, {}},
  {nullptr, nullptr, E4C_TOTAL, 0, kNoPriority, 'n', 0, {}},
  {e4pageNo, "PAGENO", E4C_PAGENO, 6, kNoPriority, 'n', 0, {}},

  {e4descend, "DESCEND", E4C_DESCEND, 7, kNoPriority, 'C', 1, {'C'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'N'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'d'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'L'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'T'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'I'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'Y'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'W'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'O'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'n'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'1'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'P'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'R'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'Q'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'2'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'3'}},
  {e4descend, nullptr, E4C_DESCEND, 0, kNoPriority, 'C', 1, {'4'}},

  {e4ascend, "ASCEND", E4C_ASCEND, 6, kNoPriority, 'C', 1, {'C'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'W'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'O'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'N'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'D'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'d'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'L'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'I'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'T'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'Y'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'n'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'P'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'R'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'Q'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'1'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'2'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'3'}},
  {e4ascend, nullptr, E4C_ASCEND, 0, kNoPriority, 'C', 1, {'4'}},

  {nullptr, nullptr, E4C_END, 0, 0, 0, 0, {}},
};
// clang-format on

namespace {

// Changes only ASCII a to z, so the result never depends on the C locale, unlike toupper.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Index of the first entry with the given code.
int firstWithCode(short code) {
  // Scans up to the E4C_END sentinel. Because entries sharing a code are adjacent, the first hit
  // is the first entry of its group.
  for (int i = 0; e4functions[i].code != E4C_END; ++i)
    if (e4functions[i].code == code) return i;
  // -1 when no entry has the code; each code asked for below is present in this table.
  return -1;
}

}  // namespace

int e4firstOperator() {
  // Computed once on the first call, and C++ makes that static initialization thread-safe. With
  // this table the first operator, .OR., is entry 32, right after the six logical entries 26 to
  // 31.
  static const int first = firstWithCode(E4C_OR);
  return first;
}

int e4firstFunction() {
  // Index of CHR, the first function. The operator range ends here, and entries from here up to
  // e4tableSize() are the ones e4lookupFunction searches.
  static const int first = firstWithCode(E4C_CHR);
  return first;
}

int e4tableSize() {
  // Counts the entries before the sentinel, so the value is one past the last real entry and
  // serves as an exclusive end. Like the two indexes above, it is computed once.
  static const int size = [] {
    int n = 0;
    while (e4functions[n].code != E4C_END) ++n;
    return n;
  }();
  return size;
}

int e4lookupPrefix(const char* text, int first, int last) {
  // At most 8 characters are copied, enough for the longest names, such as DATETIME and RECCOUNT.
  char upper[9];
  int n = 0;
  // Copying stops at the terminator, so n is the number of characters available for a match, from
  // 0 to 8.
  while (n < 8 && text[n] != '\0') {
    upper[n] = upperAscii(text[n]);
    ++n;
  }
  // Empty text matches nothing.
  if (n == 0) return -1;
  // Entries are tried in table order and the first match wins, so an operator listed before one
  // that is its own prefix takes precedence. For text ">=5", the ">=" entry of E4C_GE is reached
  // before ">" of E4C_GT, and likewise "**" before "*".
  for (int i = first; i < last; ++i) {
    const E4FUNCTION& f = e4functions[i];
    // Unnamed overload entries are skipped, and the first character serves as a cheap filter. A
    // name longer than the available text cannot be a prefix of it.
    if (f.name == nullptr || f.name[0] != upper[0] || f.nameLen > n) continue;
    // Only nameLen characters are compared, so text that continues after the name still matches.
    // With text STRZERO( in the function range, the STR entry matches first, since its three
    // letters are a prefix.
    if (std::memcmp(f.name, upper, f.nameLen) == 0) return i;
  }
  // -1 also when the only names sharing the first character are longer than the text or differ
  // later.
  return -1;
}

int e4lookupFunction(const char* name, int len) {
  // Names are 1 to 8 characters, so any other length returns -1 without a search; this also keeps
  // the copy inside upper.
  if (len <= 0 || len > 8) return -1;
  char upper[8];
  // Only the len characters given are upper-cased, so name need not be terminated.
  for (int k = 0; k < len; ++k) upper[k] = upperAscii(name[k]);
  // Searches only the function range, so operator and constant names such as .T. or .AND. are not
  // found here.
  for (int i = e4firstFunction(); i < e4tableSize(); ++i) {
    const E4FUNCTION& f = e4functions[i];
    // The length must match exactly, so STR does not match STRZERO. Overload entries have no name,
    // so the index returned is the first entry of the function's group.
    if (f.name != nullptr && f.nameLen == len && std::memcmp(f.name, upper, static_cast<size_t>(len)) == 0)
      return i;
  }
  // -1 when no function has that name.
  return -1;
}

int e4fieldEntry(char fieldType) {
  // Maps a stored field type letter to its field-reference entry. This switch returns none of the
  // copy entries and none of the entries that convert to a double, such as E4I_FIELD_DATE_DOUBLE.
  switch (fieldType) {
    case 'C': return E4I_FIELD_C;
    case 'W': return E4I_FIELD_W;
    case 'O': return E4I_FIELD_O;
    case 'L': return E4I_FIELD_L;
    // Dates map to the pointer entry with result type 'D', which keeps the stored text.
    case 'D': return E4I_FIELD_DATE_TEXT;
    // F is handled exactly as N, through the numeric-text entry with result type 'N'.
    case 'F':
    case 'N': return E4I_FIELD_NUM_TEXT;
    // B maps to E4I_FIELD_DOUBLE, the pointer entry whose result type is 'n'.
    case 'B': return E4I_FIELD_DOUBLE;
    case 'I': return E4I_FIELD_INT;
    case 'P': return E4I_FIELD_P;
    case 'Q': return E4I_FIELD_Q;
    case 'R': return E4I_FIELD_R;
    case 'T': return E4I_FIELD_DATETIME;
    case 'Y': return E4I_FIELD_CURRENCY;
    // G and M share the memo entry, whose result type is 'C'.
    case 'G':
    case 'M': return E4I_FIELD_MEMO;
    case '1': return E4I_FIELD_1;
    case '2': return E4I_FIELD_2;
    case '3': return E4I_FIELD_3;
    case '4': return E4I_FIELD_4;
    // Any other letter, including an unknown one, gives -1.
    default: return -1;
  }
}
