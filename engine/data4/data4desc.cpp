// Field descriptor parsing and checks for opening existing files: which type letters each file
// style allows, how each type stores its length and decimals, and the byte sizes fixed by a type.
#include "engine/data4/data4desc.h"

#include <cstring>
#include <strings.h>

#include "engine/data4/data4bytes.h"
#include "engine/code4/error4loc.h"

namespace {

enum class Width { len16, lenDec, lenOnly };

struct OpenRule {
  char type;
  Width width;
  unsigned fixedLen;  // 0: any length
  bool vfpOnly;
};

constexpr OpenRule kRules[] = {
    {'C', Width::len16, 0, false},   {'N', Width::lenDec, 0, false},  {'F', Width::lenDec, 0, false},
    {'D', Width::lenOnly, 8, false}, {'L', Width::lenOnly, 1, false}, {'M', Width::lenOnly, 0, false},
    {'G', Width::lenOnly, 0, false}, {'I', Width::lenOnly, 4, false}, {'P', Width::len16, 4, false},
    {'B', Width::lenDec, 8, false},  {'T', Width::lenDec, 8, true},   {'Y', Width::lenDec, 8, true},
    {'W', Width::len16, 0, false},   {'O', Width::len16, 0, false},   {'Q', Width::len16, 2, false},
    {'R', Width::len16, 2, false},   {'V', Width::len16, 16, false},  {'4', Width::len16, 16, false},
    {'1', Width::len16, 8, false},   {'5', Width::len16, 8, false},   {'6', Width::len16, 8, false},
    {'2', Width::len16, 6, false},   {'3', Width::len16, 6, false},   {'0', Width::len16, 0, true},
};

}  // namespace

int d4descParse(const unsigned char* d, int vfp, D4DESC* out, long* location) {
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->name, d, 10);
  out->name[10] = 0;
  for (int i = static_cast<int>(std::strlen(out->name)) - 1; i >= 0 && out->name[i] == ' '; --i) out->name[i] = 0;
  out->type = static_cast<char>(d[11]);
  out->storedOffset = x4get32le(d + 12);
  out->flags = vfp ? d[18] : 0;

  const OpenRule* rule = nullptr;
  for (const OpenRule& r : kRules)
    if (r.type == out->type) rule = &r;
  *location = L4_DESC_INVALID_FIELD_TYPE;
  if (!rule) return E4_FIELD_TYPE;
  if (rule->vfpOnly && !vfp) return E4_DATA;
  if (out->type == '0' && strcasecmp(out->name, "_NullFlags") != 0) return E4_DATA;

  switch (rule->width) {
    case Width::len16: out->len = x4get16le(d + 16); break;
    case Width::lenDec:
      out->len = d[16];
      out->dec = (out->type != 'B' || vfp) ? d[17] : 0;
      break;
    case Width::lenOnly: out->len = d[16]; break;
  }
  // Sizes fixed by the type: a descriptor that disagrees would let a field reach past its bytes.
  *location = L4_DESC_DATABASE_CORRUPT;
  if (rule->fixedLen && out->len != rule->fixedLen) return E4_DATA;
  if ((out->type == 'M' || out->type == 'G') && out->len != 4 && out->len != 10) return E4_DATA;
  *location = 0;
  return 0;
}
