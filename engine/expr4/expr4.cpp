// expr4parse and expr4free: runs the parse and the type check, reports failures through the context,
// and assembles the compiled expression in one allocation (entries, source text, constant pool,
// evaluation, key and text buffers) so that evaluation never allocates.
#include "engine/expr4/expr4.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/code4/error4loc.h"
#include "engine/expr4/expr4funcs.h"
#include "engine/expr4/expr4parse.h"
#include "engine/expr4/expr4table.h"
#include "engine/data4/field4.h"

namespace {

// Rounds n up to a multiple of a: alignUp(13, 8) is 16.
size_t alignUp(size_t n, size_t a) { return (n + a - 1) / a * a; }

// Reports a parse failure: raised with the text when errExpr is 1, else only returned.
int report(CODE4* c4, int code, const char* text) {
  // A -1 is passed back without being raised, and memory failures are raised even when errExpr is
  // 0.
  if (code == -1) return code;
  if (c4->errExpr == 0 && code != E4_MEMORY) return code;
  return error4describe(c4, code, L4_EXPR4PARSE, text, nullptr, nullptr);
}

// Lays the expression out in one block: the EXPR4, its entries, then the byte areas.
int assemble(DATA4* data, TAG4* tag, const char* text, const std::vector<E4NODE>& nodes, E4LAYOUT& layout,
             EXPR4** out) {
  const size_t n = layout.info.size();
  const size_t sourceLen = std::strlen(text);
  // The pool takes 8 bytes per numeric constant and the exact text bytes of each string constant,
  // with no terminators.
  size_t constLen = 0;
  for (const E4NODE& node : nodes) {
    if (node.fn == E4I_NUM_CONST) constLen += sizeof(double);
    if (node.fn == E4I_STR_CONST) constLen += static_cast<size_t>(node.textLen);
  }
  // The key buffer fits the larger of the key length and the result length, plus a terminator. The
  // text buffer holds at least 64 bytes, or twice the result length if that is more, plus one.
  const int keyBufLen = std::max(e4keyValueLen(layout.type, layout.len), layout.len) + 1;
  const int textBufLen = std::max(2 * layout.len, 64) + 1;

  // Entries follow the header at their alignment. The source text and its zero come next, then the
  // constants. The evaluation buffer is aligned for double so results can be stored there, and the
  // key and text buffers close the block.
  const size_t infoAt = alignUp(sizeof(EXPR4), alignof(E4INFO));
  const size_t sourceAt = infoAt + n * sizeof(E4INFO);
  const size_t constAt = sourceAt + sourceLen + 1;
  const size_t bufAt = alignUp(constAt + constLen, alignof(double));
  const size_t keyAt = bufAt + static_cast<size_t>(layout.bufLen);
  const size_t textAt = keyAt + static_cast<size_t>(keyBufLen);
  const size_t total = textAt + static_cast<size_t>(textBufLen);

  char* block = static_cast<char*>(::operator new(total, std::nothrow));
  if (block == nullptr) return E4_MEMORY;
  // Zero filling gives every field and buffer not set below a starting value of zero.
  std::memset(block, 0, total);
  // The EXPR4 must start the block, because expr4free releases the block through the expression's
  // pointer.
  EXPR4* expr = new (block) EXPR4{};
  expr->c4 = data->c4;
  expr->data = data;
  expr->dataFile = data->dataFile;
  expr->tag = tag;
  char* source = block + sourceAt;
  std::memcpy(source, text, sourceLen + 1);
  expr->source = source;
  expr->info = reinterpret_cast<E4INFO*>(block + infoAt);
  expr->infoN = static_cast<int>(n);
  char* constants = block + constAt;
  size_t constPos = 0;
  // Nodes and layout entries are indexed in parallel, and pool positions are given out in entry
  // order.
  for (size_t i = 0; i < n; ++i) {
    E4INFO& e = layout.info[i];
    const E4NODE& node = nodes[i];
    if (node.fn == E4I_NUM_CONST) {
      e.constPos = static_cast<int>(constPos);
      std::memcpy(constants + constPos, &node.num, sizeof(double));
      constPos += sizeof(double);
    } else if (node.fn == E4I_STR_CONST) {
      e.constPos = static_cast<int>(constPos);
      std::memcpy(constants + constPos, text + node.textPos, static_cast<size_t>(node.textLen));
      constPos += static_cast<size_t>(node.textLen);
    }
    if (e.field != nullptr) {
      // Stores the field's 0-based index within its own handle. ownFile marks the references that
      // belong to the expression's own data file.
      e.fieldNumber = static_cast<int>(e.field - e.data->fields);
      e.ownFile = e.data->dataFile == data->dataFile;
    }
    expr->info[i] = e;
  }
  expr->constants = constants;
  expr->type = layout.type;
  expr->len = layout.len;
  expr->buf = block + bufAt;
  expr->bufLen = layout.bufLen;
  expr->keyBuf = block + keyAt;
  expr->keyBufLen = keyBufLen;
  expr->textBuf = block + textAt;
  expr->textBufLen = textBufLen;
  expr->hasTrim = layout.hasTrim;
  expr->nullable = layout.nullable;
  expr->keyValueLen = e4keyValueLen(layout.type, layout.len);
  // Set only for a single-entry program that is one field reference.
  expr->lonePointer = n == 1 && expr->info[0].routine == e4fieldPtr;
  std::memcpy(expr->datePicture, data->c4->datePicture, sizeof expr->datePicture);
  // The copied picture is always zero terminated, even if the context's picture fills the array.
  expr->datePicture[sizeof expr->datePicture - 1] = '\0';
  *out = expr;
  return 0;
}

}  // namespace

int expr4parseLow(DATA4* data, const char* text, TAG4* tag, EXPR4** out) {
  // Cleared first so every failure leaves the caller a null expression.
  if (out != nullptr) *out = nullptr;
  if (data == nullptr || text == nullptr || out == nullptr)
    return error4(data != nullptr ? data->c4 : nullptr, E4_PARM_NULL, L4_EXPR4PARSE);
  int rc = d4check(data, L4_EXPR4PARSE);
  if (rc != 0) return rc;
  CODE4* c4 = data->c4;
  // A context already in error refuses; report then passes -1 back without raising it.
  if (c4->errorCode < 0) return -1;
  // Allocation failures from the vectors become E4_MEMORY, since nothing may throw out of the
  // engine.
  try {
    std::vector<E4NODE> nodes;
    rc = e4parseText(data, tag, text, &nodes);
    E4LAYOUT layout;
    const int dateTextLen = static_cast<int>(strnlen(c4->datePicture, sizeof c4->datePicture - 1));
    // Each step runs only if the one before succeeded, so the first failure's code is the one
    // reported.
    if (rc == 0) rc = e4massage(nodes, dateTextLen, &layout);
    if (rc == 0) rc = assemble(data, tag, text, nodes, layout, out);
  } catch (const std::bad_alloc&) {
    rc = E4_MEMORY;
  }
  return rc == 0 ? 0 : report(c4, rc, text);
}

EXPR4* expr4parse(DATA4* data, const char* text, TAG4* tag) {
  EXPR4* expr = nullptr;
  // The code is dropped here, so the only sign of failure is a null result.
  expr4parseLow(data, text, tag, &expr);
  return expr;
}

void expr4free(EXPR4* expr) {
  if (expr == nullptr) return;
  // The destructor runs by hand because the block came from raw operator new in assemble, which
  // the raw delete matches.
  expr->~EXPR4();
  ::operator delete(static_cast<void*>(expr));
}

const char* expr4source(const EXPR4* expr) { return expr != nullptr ? expr->source : nullptr; }
int expr4type(const EXPR4* expr) { return expr != nullptr ? expr->type : 0; }
int expr4len(const EXPR4* expr) { return expr != nullptr ? expr->len : 0; }
DATA4* expr4data(const EXPR4* expr) { return expr != nullptr ? expr->data : nullptr; }
