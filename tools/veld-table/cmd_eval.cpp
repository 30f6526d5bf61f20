// veld-table eval FILE EXPR [RECNO]: evaluates an expression against one record of a table (the
// first when no record number is given, a blank record in an empty table) and prints its result
// type, length, value and key bytes, or the error code and message when it fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/code4.h"
#include "engine/data4.h"
#include "engine/expr4.h"

namespace {

// Bytes as text, control characters escaped.
std::string printable(const char* text, int len) {
  std::string out;
  char escape[8];
  for (int i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string hexBytes(const char* bytes, int len) {
  std::string out;
  char pair[4];
  for (int i = 0; i < len; ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", static_cast<unsigned char>(bytes[i]));
    out += pair;
  }
  return out;
}

int fail(CODE4* c4, int code) {
  std::printf("error: %d %s\n", code, error4text(c4, code));
  return 1;
}

int evaluate(CODE4* c4, const char* file, const char* text, const char* recNoText) {
  DATA4* data = d4open(c4, file);
  if (data == nullptr) return fail(c4, c4->errorCode < 0 ? c4->errorCode : E4_OPEN);
  int rc = 0;
  if (recNoText != nullptr) {
    char* end = nullptr;
    const long recNo = std::strtol(recNoText, &end, 10);
    rc = end == recNoText || *end != '\0' ? E4_PARM : d4go(data, recNo);
  } else if (d4recCount(data) > 0) {
    rc = d4go(data, 1);
  } else {
    std::memcpy(data->record, data->recordBlank, static_cast<size_t>(d4recWidth(data)));
  }
  if (rc != 0) {
    d4close(data);
    return fail(c4, rc < 0 ? rc : E4_READ);
  }
  EXPR4* expr = nullptr;
  rc = expr4parseLow(data, text, nullptr, &expr);
  char* value = nullptr;
  const int valueLen = rc == 0 ? expr4str(expr, &value) : rc;
  EXPR4KEYINFO info;
  char* key = nullptr;
  int keyLen = valueLen < 0 ? valueLen : expr4keyInfo(expr, &info);
  if (keyLen == 0) keyLen = expr4keyWith(expr, &key, &info);
  if (valueLen < 0 || keyLen < 0) {
    rc = valueLen < 0 ? valueLen : keyLen;
  } else {
    std::printf("type: %c\nlength: %d\nvalue: %s\nkey: %s\n", expr4type(expr), expr4len(expr),
                printable(value, valueLen).c_str(), hexBytes(key, keyLen).c_str());
  }
  expr4free(expr);
  error4set(c4, 0);
  d4close(data);
  return rc < 0 ? fail(c4, rc) : 0;
}

}  // namespace

// argv holds FILE EXPR [RECNO].
int cmdEval(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: veld-table eval FILE EXPR [RECNO]\n");
    return 2;
  }
  CODE4 c4{};
  c4.noThreads = 1;
  if (code4init(&c4) != 0) return 1;
  c4.errOff = 1;
  c4.log = 0;
  c4.readOnly = 1;
  c4.autoOpen = 0;  // an index is not needed to evaluate, and a broken one must not stop it
  const int rc = evaluate(&c4, argv[0], argv[1], argc == 3 ? argv[2] : nullptr);
  code4initUndo(&c4);
  return rc;
}
