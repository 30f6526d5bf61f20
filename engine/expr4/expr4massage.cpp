// The type check and layout pass over postfix nodes: overload resolution with the four implicit
// conversions, result types and lengths, folded parameters checked against operand lengths, and
// result positions laid end to end so that string concatenation needs no copying.
#include <algorithm>

#include "engine/expr4/expr4parse.h"
#include "engine/expr4/expr4table.h"
#include "engine/data4/field4.h"

namespace {

// A result waiting on the operand stack.
struct Operand {
  // Holds the type and length the consuming node sees, the offset in the result buffer, and the
  // index of the producing node in out_.info.
  char type;
  int len;
  int pos;
  int reserved;  // bytes kept at pos (numbers held as text keep 8 for their conversion in place)
  size_t node;
};

bool convertible(char expected, char actual) {
  return expected == actual || (expected == 'd' && actual == 'D') ||
         (expected == 'n' && (actual == 'N' || actual == 'I' || actual == 'Y'));
}

char expectedType(const E4FUNCTION& f, int k) {
  // A negative numParms marks a variable count: every parameter takes parms[0]. Otherwise
  // parameters past the third are numbers.
  if (f.numParms < 0) return f.parms[0];
  return k < 3 ? f.parms[k] : 'n';  // DATETIME's hour, minute and second
}

// The converting entry a field reference becomes when its value is needed as a double.
short convertedEntry(short fn) {
  // Entries not listed are returned unchanged, and convertOperand then only retypes them.
  switch (fn) {
    case E4I_FIELD_DATE_TEXT: return E4I_FIELD_DATE_DOUBLE;
    case E4I_FIELD_NUM_TEXT: return E4I_FIELD_NUM_DOUBLE;
    case E4I_FIELD_INT: return E4I_FIELD_INT_DOUBLE;
    case E4I_FIELD_CURRENCY: return E4I_FIELD_CURRENCY_DOUBLE;
    default: return fn;
  }
}

int clampInt(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Length of a leaf: a field reference or a constant.
int leafLen(const E4NODE& node) {
  switch (node.fn) {
    case E4I_FIELD_L:
    case E4I_FIELD_Q:
    case E4I_FIELD_R: return 4;
    case E4I_FIELD_MEMO: return kExpr4MemoMax;
    case E4I_NUM_CONST: return 8;
    case E4I_STR_CONST: return node.textLen;
    default: return node.field != nullptr ? static_cast<int>(node.field->len) : 0;
  }
}

// Walks the postfix nodes in order with a stack of pending results. It pushes exactly one E4INFO
// per node, so out_.info[i] always belongs to nodes_[i], and convertOperand and the concatenation
// step rely on this.
class Massage {
 public:
  Massage(const std::vector<E4NODE>& nodes, int dateTextLen, E4LAYOUT* out)
      : nodes_(nodes), dateTextLen_(dateTextLen), out_(*out) {}

  int run();

 private:
  int resolve(size_t i, int* chosen);
  int resultLen(size_t i, E4INFO& e);
  void convertOperand(Operand& op, char expected);

  const std::vector<E4NODE>& nodes_;
  int dateTextLen_;
  E4LAYOUT& out_;
  std::vector<Operand> stack_;
};

// Finds the overload for node i among the entries that share its code, comparing the operand
// types with the parameter types allowing the implicit conversions.
int Massage::resolve(size_t i, int* chosen) {
  // Overloads sharing a code sit in consecutive entries starting at node.fn, and the first one
  // accepting the top n operands wins. For example, an 'n' parameter accepts an 'N' field. Entries
  // without a routine are skipped.
  const E4NODE& node = nodes_[i];
  const int n = node.numParms;
  const E4FUNCTION& named = e4functions[node.fn];
  for (int j = node.fn; j < e4tableSize() && e4functions[j].code == named.code; ++j) {
    const E4FUNCTION& f = e4functions[j];
    if (f.routine == nullptr) continue;
    bool ok = true;
    for (int k = 0; k < n && ok; ++k)
      ok = convertible(expectedType(f, k), stack_[stack_.size() - n + k].type);
    if (ok) {
      *chosen = j;
      return 0;
    }
  }
  return E4_TYPE_SUB;
}

void Massage::convertOperand(Operand& op, char expected) {
  if (op.type == expected) return;
  // Rewrites the producer's entry so it yields an 8-byte double of the expected type. The
  // consumer's operand is updated to match.
  E4INFO& producer = out_.info[op.node];
  producer.functionI = convertedEntry(producer.functionI);
  producer.routine = e4functions[producer.functionI].routine;
  producer.type = expected;
  producer.len = 8;
  op.type = expected;
  op.len = 8;
}

int Massage::resultLen(size_t i, E4INFO& e) {
  const E4NODE& node = nodes_[i];
  const int opLen = e.opLen[0];
  switch (e4functions[e.functionI].code) {
    case E4C_ADD:
    case E4C_SUB: return (e.type == 'C' || e.type == 'W' || e.type == 'O') ? e.opLen[0] + e.opLen[1] : 8;
    case E4C_CHR:
    case E4C_DEL: return 1;
    case E4C_STR:
    case E4C_STRZERO: {
      // Without folded parameters the length is 10 and the decimals are 0. Decimals are cut so
      // that len exceeds dec + 1; for example, STR(x, 3, 2) keeps 1 decimal. A length over
      // kExpr4MaxStrLength returns -1, which run reports as an overflow.
      int len = node.foldedN >= 1 ? node.folded[0] : 10;
      if (len < 0) len = 10;
      int dec = node.foldedN >= 2 ? node.folded[1] : 0;
      if (len <= dec + 1) dec = len - 2;
      if (dec < 0) dec = 0;
      if (len > kExpr4MaxStrLength) return -1;
      e.i1 = len;
      e.i2 = dec;
      return len;
    }
    case E4C_SUBSTR: {
      // The folded start is 1-based. For example, SUBSTR(s, 3, 10) on a 5-byte operand gives i1 =
      // 2 and i2 = min(10, 3) = 3.
      e.i1 = clampInt(node.folded[0] - 1, 0, opLen);
      e.i2 = node.foldedN >= 2 ? clampInt(node.folded[1], 0, opLen - e.i1) : opLen - e.i1;
      return e.i2;
    }
    case E4C_LEFT:
      e.i1 = 0;
      e.i2 = clampInt(node.folded[0], 0, opLen);
      return e.i2;
    case E4C_RIGHT:
      // For example, RIGHT(s, 2) on a 5-byte operand gives i2 = 2 and i1 = 3.
      e.i2 = clampInt(node.folded[0], 0, opLen);
      e.i1 = opLen - e.i2;
      return e.i2;
    case E4C_PADL:
    case E4C_PADR: e.i1 = std::max(node.folded[0], 0); return e.i1;
    case E4C_TIME:
    case E4C_DTOS: return 8;
    case E4C_DTOC: return dateTextLen_;
    case E4C_UPPER:
    case E4C_TRIM:
    case E4C_LTRIM:
    case E4C_ALLTRIM: return opLen;
    case E4C_IIF: return e.type == 'C' ? std::max(e.opLen[1], e.opLen[2]) : (e.type == 'L' ? 4 : 8);
    case E4C_L2BIN: return 4;
    case E4C_DESCEND:
    // DESCEND and ASCEND results have the key length of their operand's type.
    case E4C_ASCEND: return e4keyValueLen(e.opType[0], opLen);
    default: return e.type == 'L' ? 4 : 8;
  }
}

int Massage::run() {
  int bufEnd = 0;
  out_.info.reserve(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const E4NODE& node = nodes_[i];
    E4INFO e{};
    const int n = node.numParms;
    const E4FUNCTION& named = e4functions[node.fn];
    // Fewer pending results than the node consumes means the postfix is malformed.
    if (static_cast<int>(stack_.size()) < n) return E4_RESULT;
    // DATETIME is exempt because the parser already allowed it 3 to 6 arguments.
    if (named.numParms >= 0 && n != named.numParms && named.code != E4C_DATETIME) return E4_NUM_PARMS;
    int chosen = node.fn;
    if (n > 0) {
      const int rc = resolve(i, &chosen);
      if (rc != 0) return rc;
    }
    const E4FUNCTION& f = e4functions[chosen];
    e.functionI = static_cast<short>(chosen);
    e.routine = f.routine;
    e.numParms = static_cast<short>(n);
    e.type = f.type;
    e.field = node.field;
    e.data = node.data;
    e.fieldOffset = node.field != nullptr ? node.field->offset : 0;
    Operand* ops = n > 0 ? &stack_[stack_.size() - n] : nullptr;
    for (int k = 0; k < n; ++k) {
      convertOperand(ops[k], expectedType(f, k));
      if (k < 3) {
        e.opType[k] = ops[k].type;
        e.opLen[k] = ops[k].len;
      }
    }
    // Concatenated operands are laid end to end in the buffer, so field references among them
    // switch to copying entries. The check covers C and W results only.
    if ((f.code == E4C_ADD || f.code == E4C_SUB) && (f.type == 'C' || f.type == 'W')) {
      for (int k = 0; k < 2; ++k) {  // field operands are copied into place
        E4INFO& producer = out_.info[ops[k].node];
        short copy = producer.functionI;
        if (copy == E4I_FIELD_C) copy = E4I_FIELD_C_COPY;
        if (copy == E4I_FIELD_W) copy = E4I_FIELD_W_COPY;
        producer.functionI = copy;
        producer.routine = e4functions[copy].routine;
      }
    }
    const bool leaf = f.code == E4C_FIELD || f.code == E4C_NUM_CONST || f.code == E4C_STR_CONST;
    e.len = leaf ? leafLen(node) : resultLen(i, e);
    if (e.len < 0 || e.len > kExpr4MaxLength) return E4_OVERFLOW;

    Operand result{e.type, e.len, 0, e.len, i};
    if (n > 0) {
      // A function result reuses the first operand's position. For example, in "A"+"BC", "A" sits
      // at 0 and "BC" at 1, and the 3-byte result at 0 is already in place.
      result.pos = ops[0].pos;
      stack_.resize(stack_.size() - n);
    } else {
      // A leaf is placed after every byte the top pending result reserves, or at 0 when none is
      // pending.
      result.pos = stack_.empty() ? 0 : stack_.back().pos + stack_.back().reserved;
      if (e.type == 'N' || e.type == 'D' || e.type == 'I' || e.type == 'Y') result.reserved = std::max(e.len, 8);
    }
    e.pos = result.pos;
    // bufEnd keeps the highest byte any result reserved, which sizes the buffer.
    bufEnd = std::max(bufEnd, result.pos + result.reserved);
    if (f.code == E4C_TRIM || f.code == E4C_LTRIM || f.code == E4C_ALLTRIM) out_.hasTrim = 1;
    if (node.field != nullptr && node.field->nullable) out_.nullable = 1;
    out_.info.push_back(e);
    stack_.push_back(result);
    if (static_cast<int>(stack_.size()) > kExpr4MaxPending) return E4_OVERFLOW;
  }
  // A valid expression leaves exactly one result.
  if (stack_.size() != 1) return E4_RESULT;
  out_.type = stack_[0].type;
  out_.len = stack_[0].len;
  out_.bufLen = bufEnd + 1;
  return 0;
}

}  // namespace

// The fixed sizes match the key encodings, and character types keep their length.
int e4keyValueLen(char type, int len) {
  switch (type) {
    case 'D':
    case 'd':
    case 'N':
    case 'n':
    case 'T':
    case 'Y':
    case '1': return 8;
    case 'I':
    case 'P':
    case 'Q':
    case 'R': return 4;
    case 'L': return 1;
    case '2':
    case '3': return 6;
    case '4': return 16;
    default: return len;
  }
}

int e4massage(const std::vector<E4NODE>& nodes, int dateTextLen, E4LAYOUT* out) {
  Massage pass(nodes, dateTextLen, out);
  return pass.run();
}
