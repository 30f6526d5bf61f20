// Key production: the key facts a tag keeps for its expression (EXPR4KEYINFO), the key length, keys
// of the current record, and search keys from text or doubles. Keys of a lone field reference are
// read straight from the record without the evaluation registers.
#include <algorithm>

#include "engine/code4/error4loc.h"
#include "engine/expr4/expr4funcs.h"
#include "engine/expr4/expr4keyenc.h"
#include "engine/data4/field4.h"

namespace {

constexpr char kNullKey = 0x00;
constexpr char kNotNullKey = static_cast<char>(0x80);

bool isCharacterType(char type) { return type == 'C' || type == 'W' || type == 'O'; }

// The value bytes an expression gives for a key of info: 4 for an integer keyed as a number.
inline int valueLenOf(const EXPR4KEYINFO* info) { return info->intAsNumber ? 4 : info->valueLen; }

// The type whose encoding search values take.
inline char searchType(const EXPR4KEYINFO* info) { return info->intAsNumber ? 'N' : info->type; }

// Evaluates for a key; a lone field reference needs no registers and no lock.
inline int evaluate(EXPR4* expr, char** value) {
  if (expr->lonePointer) {
    if (expr->c4->errorCode < 0) return -1;
    *value = expr->info[0].data->record + expr->info[0].fieldOffset;
    return expr->len;
  }
  return expr4vary(expr, value);
}

// True when a nullable field of the expression holds a null value in the current record.
bool anyNull(const EXPR4* expr) {
  for (int i = 0; i < expr->infoN; ++i) {
    const FIELD4* f = expr->info[i].field;
    if (f != nullptr && f->nullable && f4null(f)) return true;
  }
  return false;
}

}  // namespace

int expr4keyInfo(EXPR4* expr, EXPR4KEYINFO* info) {
  if (expr == nullptr || info == nullptr)
    return error4(expr != nullptr ? expr->c4 : nullptr, E4_PARM_NULL, L4_EXPR4KEYINFO);
  *info = EXPR4KEYINFO{};
  if (expr->c4->collatingSequence != 0 && isCharacterType(expr->type))
    return error4describe(expr->c4, E4_NOT_SUPPORTED, L4_EXPR4KEYINFO, expr->source, nullptr, nullptr);
  info->valueToKey = e4keyRoutine(expr->type);
  info->type = expr->type;
  info->pad = expr->type == 'C' ? ' ' : 0;
  info->valueLen = expr->keyValueLen;
  info->nullFlag = expr->nullable;
  info->keyLen = info->valueLen + info->nullFlag;
  info->hasTrim = expr->hasTrim;
  info->plain = !info->nullFlag && expr->type != 'C';
  return 0;
}

int expr4keyInfoIntAsNumber(EXPR4KEYINFO* info) {
  if (info == nullptr || info->type != 'I' || info->intAsNumber) return -1;
  info->intAsNumber = 1;
  info->valueToKey = e4keyIntAsNumber;
  info->valueLen = 8;
  info->keyLen = info->valueLen + info->nullFlag;
  return 0;
}

int expr4keyLen(EXPR4* expr) {
  if (expr == nullptr) return error4(nullptr, E4_PARM_NULL, L4_EXPR4KEYLEN);
  return expr->keyValueLen + expr->nullable;
}

namespace {

// Every key: the checks, evaluation through the registers, null-flag bytes and TRIM blanks.
int keyWithChecks(EXPR4* expr, char** key, const EXPR4KEYINFO* info) {
  if (expr == nullptr || key == nullptr || info == nullptr)
    return error4(expr != nullptr ? expr->c4 : nullptr, E4_PARM_NULL, L4_EXPR4KEY);
  if (info->collation != 0) return error4(expr->c4, E4_NOT_SUPPORTED, L4_EXPR4KEY);
  if (info->type != expr->type || valueLenOf(info) != expr->keyValueLen || info->nullFlag != expr->nullable ||
      info->valueToKey == nullptr)
    return error4(expr->c4, E4_PARM, L4_EXPR4KEY);
  char* value = nullptr;
  const int len = evaluate(expr, &value);
  if (len < 0) return len;
  char* out = expr->keyBuf;
  int n = 0;
  if (info->nullFlag) {
    if (anyNull(expr)) {  // every null keys alike, whatever bytes the record still holds
      out[0] = kNullKey;
      std::memset(out + 1, info->pad, static_cast<size_t>(info->valueLen));
      *key = out;
      return info->keyLen;
    }
    out[n++] = kNotNullKey;
  }
  if (info->type == 'C') {
    if (n == 0 && !info->hasTrim) {
      *key = value;
      return len;
    }
    std::memcpy(out + n, value, static_cast<size_t>(len));
    if (info->hasTrim)
      for (int i = n + len - 1; i >= n && out[i] == '\0'; --i) out[i] = ' ';
    *key = out;
    return n + len;
  }
  n += info->valueToKey(value, len, out + n);
  *key = out;
  return n;
}

}  // namespace

// The common case first: a lone field of a tag whose key facts match, converted straight from the
// record; everything else takes the general path.
int expr4keyWith(EXPR4* expr, char** key, const EXPR4KEYINFO* info) {
  if (expr != nullptr && key != nullptr && info != nullptr && expr->lonePointer && info->plain &&
      info->collation == 0 && info->type == expr->type && valueLenOf(info) == expr->keyValueLen &&
      expr->nullable == 0 && info->valueToKey != nullptr && expr->c4->errorCode >= 0) {
    const E4INFO& e = expr->info[0];
    *key = expr->keyBuf;
    return info->valueToKey(e.data->record + e.fieldOffset, expr->len, expr->keyBuf);
  }
  return keyWithChecks(expr, key, info);
}

int expr4strToKey(const EXPR4KEYINFO* info, const char* text, int len, char* out, int* outLen) {
  if (info == nullptr || out == nullptr || outLen == nullptr || (text == nullptr && len > 0)) return E4_PARM_NULL;
  len = std::max(len, 0);
  int n = 0;
  if (info->nullFlag) out[n++] = kNotNullKey;
  if (isCharacterType(info->type))
    n += e4keyFromText(info->type, text != nullptr ? text : "", std::min(len, info->valueLen), out + n);
  else
    n += e4keyFromText(searchType(info), text != nullptr ? text : "", len, out + n);
  *outLen = n;
  return 0;
}

int expr4doubleToKey(const EXPR4KEYINFO* info, double value, char* out) {
  if (info == nullptr || out == nullptr) return E4_PARM_NULL;
  const int n = info->nullFlag ? 1 : 0;
  const int rc = e4keyFromDouble(searchType(info), value, out + n);
  if (rc < 0) return rc;
  if (n != 0) out[0] = kNotNullKey;
  return n + rc;
}
