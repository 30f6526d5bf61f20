// Field and alias lookups of the expression parser against the open tables of a context, with the
// checks that keep evaluation inside the record: a field whose stored length is too short for its
// type is refused like a field type expressions cannot use.
#include <cstring>

#include "engine/expr4/expr4parse.h"
#include "engine/expr4/expr4table.h"
#include "engine/data4/field4.h"

namespace {

constexpr int kMaxFieldName = 10;

bool equalNoCase(const char* a, const char* b, int len) {
  for (int i = 0; i < len; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Bytes an evaluation routine reads from the record for a field of this type (0: any length).
unsigned minimumLength(char type) {
  switch (type) {
    case 'I':
    case 'P': return 4;
    case 'B':
    case 'Y':
    case 'T':
    case '1':
    case 'D': return 8;
    case 'Q':
    case 'R': return 2;
    case '2':
    case '3': return 6;
    case '4': return 16;
    case 'L': return 1;
    default: return 0;
  }
}

}  // namespace

int e4bindField(DATA4* data, const char* name, int len, FIELD4** field) {
  if (len > kMaxFieldName) return E4_UNREC_VALUE;
  for (int i = 0; i < data->numFields; ++i) {
    FIELD4* f = &data->fields[i];
    if (static_cast<int>(std::strlen(f->name)) != len || !equalNoCase(f->name, name, len)) continue;
    if (e4fieldEntry(f->type) < 0 || f->len < minimumLength(f->type)) return E4_TYPE_SUB;
    *field = f;
    return 0;
  }
  return E4_FIELD_NAME;
}

DATA4* e4bindAlias(CODE4* c4, const char* name, int len) {
  for (DATA4* d = c4->dataList; d != nullptr; d = d->next) {
    const char* alias = d4alias(d);
    if (alias != nullptr && static_cast<int>(std::strlen(alias)) == len && equalNoCase(alias, name, len)) return d;
  }
  return nullptr;
}
