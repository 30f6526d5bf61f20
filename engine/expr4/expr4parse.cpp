// The operator-precedence parse of expression text into postfix nodes: values (constants,
// parenthesised sub-expressions, negation, function calls with their folded constant parameters,
// field references with aliases) joined by binary operators of the function table.
#include "engine/expr4/expr4parse.h"

#include <cmath>

#include "engine/expr4/expr4lex.h"
#include "engine/expr4/expr4table.h"
#include "engine/data4/field4.h"

namespace {

// A folded parameter as an integer: the constant truncated, and clamped well inside int.
int foldedInt(double v) {
  // NaN gives 0, values are clamped to ±1000000, and the rest truncate toward zero: 2.9 gives 2
  // and -2.9 gives -2.
  if (std::isnan(v)) return 0;
  if (v > 1e6) return 1000000;
  if (v < -1e6) return -1000000;
  return static_cast<int>(v);
}

// Values are parsed by recursive descent and binary operators by a precedence loop. Both emit
// postfix nodes into out_, sharing the cursor pos_ over text_.
class Parser {
 public:
  Parser(DATA4* data, TAG4* tag, const char* text, std::vector<E4NODE>* out)
      : data_(data), tag_(tag), text_(text), out_(*out) {}

  int parse() { return expression(0); }

 private:
  // An operator waiting for its right operand. numParms grows when a chain of the same variadic
  // operator merges into it.
  struct Pending {
    short fn;
    short numParms;
  };

  int expression(int depth);
  int value(int depth);
  int name(int depth);
  int call(int fn, int depth);
  int finishCall(int fn, const std::vector<size_t>& args);
  int fold(const std::vector<size_t>& args, size_t first, E4NODE* node);
  int fieldReference(int start, int len);
  int bind(DATA4* target, int start, int len);

  void emit(short fn, short numParms) {
    E4NODE node;
    node.fn = fn;
    node.numParms = numParms;
    out_.push_back(node);
  }

  DATA4* data_;
  TAG4* tag_;
  const char* text_;
  int pos_ = 0;
  std::vector<E4NODE>& out_;
};

// Stops at the terminator, ")" or "," without consuming them, so call and value can check the
// delimiter.
int Parser::expression(int depth) {
  if (depth > kExpr4MaxNesting) return E4_OVERFLOW;
  int rc = value(depth);
  if (rc != 0) return rc;
  std::vector<Pending> ops;
  for (;;) {
    pos_ = e4skipWhite(text_, pos_);
    const char c = text_[pos_];
    if (c == '\0' || c == ')' || c == ',') break;
    // Only the operator range of the table is searched, so a function name cannot be taken for an
    // operator.
    const int op = e4lookupPrefix(text_ + pos_, e4firstOperator(), e4firstFunction());
    if (op < 0) return E4_UNREC_OPERATOR;
    const E4FUNCTION& f = e4functions[op];
    pos_ += f.nameLen;
    bool merged = false;
    while (!ops.empty()) {
      Pending& top = ops.back();
      const E4FUNCTION& t = e4functions[top.fn];
      // For example, "a .AND. b .AND. c" gives one AND node with 3 parameters instead of two
      // nested ones.
      if (f.numParms < 0 && t.code == f.code) {  // a .AND. or .OR. chain becomes one entry
        ++top.numParms;
        merged = true;
        break;
      }
      // Waiting operators of equal or higher priority are emitted first, so equal priorities group
      // left. For example, "a-b+c" emits a b - c +.
      if (t.priority < f.priority) break;
      emit(top.fn, top.numParms);
      ops.pop_back();
    }
    if (!merged) ops.push_back({static_cast<short>(op), 2});
    rc = value(depth);
    if (rc != 0) return rc;
  }
  // Remaining operators are emitted from the top of the stack down, higher priority first.
  for (auto it = ops.rbegin(); it != ops.rend(); ++it) emit(it->fn, it->numParms);
  return 0;
}

int Parser::value(int depth) {
  if (depth > kExpr4MaxNesting) return E4_OVERFLOW;
  // Only blanks are skipped before a value, unlike the wider skip before an operator.
  pos_ = e4skipBlanks(text_, pos_);
  const char c = text_[pos_];
  E4TOKEN token;
  if (c == '"' || c == '\'' || c == '[') {
    if (!e4scanString(text_, pos_, &token)) return E4_UNTERMINATED;
    E4NODE node;
    node.fn = E4I_STR_CONST;
    node.textPos = token.start;
    node.textLen = token.len;
    out_.push_back(node);
    pos_ = token.end;
    return 0;
  }
  if (c == '(') {
    ++pos_;
    const int rc = expression(depth + 1);
    if (rc != 0) return rc;
    pos_ = e4skipWhite(text_, pos_);
    if (text_[pos_] != ')') return E4_RIGHT_MISSING;
    ++pos_;
    return 0;
  }
  // The logical range is tried first. .NOT. and ! take one value, while other entries found there
  // are emitted as operands with no parameters. If nothing matches, a leading "." falls on to the
  // number check, as in ".5".
  if (c == '!' || c == '.') {
    const int i = e4lookupPrefix(text_ + pos_, E4I_FIRST_LOGICAL, e4firstOperator());
    if (i >= 0) {
      pos_ += e4functions[i].nameLen;
      if (e4functions[i].code == E4C_NOT) {
        const int rc = value(depth + 1);
        if (rc != 0) return rc;
        emit(static_cast<short>(i), 1);
      } else {
        emit(static_cast<short>(i), 0);
      }
      return 0;
    }
  }
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
    // If the scan rejects the text, as with "1a", it falls through to the name check below.
    if (e4scanNumber(text_, pos_, &token)) {
      E4NODE node;
      node.fn = E4I_NUM_CONST;
      node.num = e4numberValue(text_, token);
      out_.push_back(node);
      pos_ = token.end;
      return 0;
    }
  }
  if (e4isIdentChar(c)) return name(depth);
  return E4_UNREC_VALUE;
}

// An identifier followed, after blanks, by "(" is a function call; otherwise it is a field
// reference.
int Parser::name(int depth) {
  const int start = pos_;
  const int len = e4identifierLen(text_, pos_);
  const int after = e4skipBlanks(text_, pos_ + len);
  if (text_[after] == '(') {
    const int fn = e4lookupFunction(text_ + start, len);
    if (fn < 0) return E4_UNREC_FUNCTION;
    pos_ = after + 1;
    return call(fn, depth);
  }
  pos_ = start + len;
  return fieldReference(start, len);
}

// "x->f" requires x to be an alias. "x.f" is a reference only when x binds as an alias; otherwise
// x itself is bound as a field of data_.
int Parser::fieldReference(int start, int len) {
  DATA4* target = data_;
  if (text_[pos_] == '-' && text_[pos_ + 1] == '>') {
    target = e4bindAlias(data_->c4, text_ + start, len);
    if (target == nullptr) return E4_DATA_NAME;
    pos_ += 2;
  } else if (text_[pos_] == '.' && (target = e4bindAlias(data_->c4, text_ + start, len)) != nullptr) {
    ++pos_;
  } else {
    return bind(data_, start, len);  // a "." after a name that is no alias starts an operator
  }
  // An expression parsed for a tag may not refer to another data file.
  if (tag_ != nullptr && target->dataFile != data_->dataFile) return E4_TAG_EXPR;
  const int fieldStart = pos_;
  const int fieldLen = e4identifierLen(text_, pos_);
  if (fieldLen == 0) return E4_UNREC_VALUE;
  pos_ += fieldLen;
  return bind(target, fieldStart, fieldLen);
}

int Parser::bind(DATA4* target, int start, int len) {
  E4NODE node;
  const int rc = e4bindField(target, text_ + start, len, &node.field);
  if (rc != 0) return rc;
  node.fn = static_cast<short>(e4fieldEntry(node.field->type));
  node.data = target;
  out_.push_back(node);
  return 0;
}

int Parser::call(int fn, int depth) {
  // Recording where each argument's nodes begin lets fold check and remove constant arguments.
  std::vector<size_t> args;  // first node of each argument
  pos_ = e4skipWhite(text_, pos_);
  if (text_[pos_] == ')') {
    ++pos_;
    return finishCall(fn, args);
  }
  for (;;) {
    args.push_back(out_.size());
    const int rc = expression(depth + 1);
    if (rc != 0) return rc;
    pos_ = e4skipWhite(text_, pos_);
    const char c = text_[pos_];
    if (c == ',') {
      ++pos_;
      continue;
    }
    if (c == ')') {
      ++pos_;
      return finishCall(fn, args);
    }
    // Reaching the terminator means the call was never closed; any other character means a comma
    // was missing.
    return c == '\0' ? E4_RIGHT_MISSING : E4_COMMA_EXPECTED;
  }
}

// Folds the arguments from number first on, each of which must be a lone numeric constant, into the
// node, and removes them from the output.
int Parser::fold(const std::vector<size_t>& args, size_t first, E4NODE* node) {
  // Each folded argument must be exactly one node, a numeric constant. SUBSTR(s, 2, 3) folds 2 and
  // 3, but "2+1" has three nodes and gives E4_NOT_CONSTANT.
  for (size_t k = first; k < args.size(); ++k) {
    const size_t end = k + 1 < args.size() ? args[k + 1] : out_.size();
    if (end - args[k] != 1 || out_[args[k]].fn != E4I_NUM_CONST) return E4_NOT_CONSTANT;
    node->folded[node->foldedN++] = foldedInt(out_[args[k]].num);
  }
  // Drops the folded arguments' nodes, leaving only the first argument's nodes before the call
  // node.
  if (first < args.size()) out_.resize(args[first]);
  return 0;
}

int Parser::finishCall(int fn, const std::vector<size_t>& args) {
  const E4FUNCTION& f = e4functions[fn];
  const int n = static_cast<int>(args.size());
  E4NODE node;
  node.fn = static_cast<short>(fn);
  node.numParms = static_cast<short>(n);
  auto foldFrom = [&](int minArgs, int maxArgs) -> int {
    if (n < minArgs || n > maxArgs) return E4_NUM_PARMS;
    // Only the first argument stays a run-time operand; the rest are folded into the node.
    node.numParms = 1;
    return fold(args, 1, &node);
  };
  int rc = 0;
  switch (f.code) {
    case E4C_STR:
    case E4C_STRZERO: rc = foldFrom(1, 3); break;
    case E4C_SUBSTR: rc = foldFrom(2, 3); break;
    case E4C_LEFT:
    case E4C_RIGHT:
    case E4C_PADL:
    case E4C_PADR: rc = foldFrom(2, 2); break;
    case E4C_DATETIME:
      if (n < 3 || n > 6) rc = E4_NUM_PARMS;
      break;
    case E4C_DTOC:
      if (n == 2) {  // DTOC(date, 1) is DTOS(date)
        // The second argument's nodes are dropped without checking its value.
        out_.resize(args[1]);
        node.fn = static_cast<short>(e4lookupFunction("DTOS", 4));
        node.numParms = 1;
      } else if (n != f.numParms) {
        rc = E4_NUM_PARMS;
      }
      break;
    default:
      // Variadic entries, with a negative numParms, accept any count here.
      if (f.numParms >= 0 && n != f.numParms) rc = E4_NUM_PARMS;
      break;
  }
  if (rc != 0) return rc;
  out_.push_back(node);
  return 0;
}

}  // namespace

int e4parseText(DATA4* data, TAG4* tag, const char* text, std::vector<E4NODE>* nodes) {
  Parser parser(data, tag, text, nodes);
  return parser.parse();
}
