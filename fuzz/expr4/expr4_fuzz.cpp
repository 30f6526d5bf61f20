// Fuzz target of the expression language. An input is expression text, optionally followed by a
// zero byte and bytes that overwrite the current record (so evaluation also meets corrupt field
// contents). Whatever compiles is evaluated every way (value, text, double, truth, key, search
// keys) and compiled a second time for tag use. Nothing may crash, overflow or end the process.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "tests/expr4/all_types.h"

namespace {

struct Table {
  CODE4 c4{};
  DATA4* data = nullptr;
  DATA4* other = nullptr;
  std::string dir;
};

Table* table() {
  static Table* t = [] {
    Table* made = new Table;
    char pattern[] = "/tmp/veld-expr4-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    made->dir = pattern;
    made->c4.noThreads = 1;
    if (code4init(&made->c4) != 0) std::abort();
    made->c4.errOff = 1;
    made->c4.log = 0;
    made->data = expr4CreateAllTypes(&made->c4, made->dir + "/all.dbf");
    made->other = expr4CreateAllTypes(&made->c4, made->dir + "/other.dbf");
    if (made->data == nullptr || made->other == nullptr) std::abort();
    d4appendStart(made->data, 0);
    d4blank(made->data);
    f4assign(d4field(made->data, "NAME"), "Smith");
    f4assign(d4field(made->data, "BIRTH"), "20050131");
    f4assignLong(d4field(made->data, "IMAGEID"), 42);
    f4assignDouble(d4field(made->data, "DATE"), 38383.5);
    d4append(made->data);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(table()->dir, ignored);
    });
    return made;
  }();
  return t;
}

void exercise(Table* t, EXPR4* e, const std::string& text) {
  char* v = nullptr;
  expr4vary(e, &v);
  expr4str(e, &v);
  double d = 0;
  expr4double(e, &d);
  if (expr4type(e) == 'L') expr4true(e);
  EXPR4KEYINFO info;
  if (expr4keyInfo(e, &info) == 0) {
    char* key = nullptr;
    expr4keyWith(e, &key, &info);
    static char out[kExpr4MaxLength + 2];
    int len = 0;
    expr4strToKey(&info, text.data(), static_cast<int>(text.size()), out, &len);
    expr4doubleToKey(&info, d, out);
  }
  expr4keyLen(e);
  error4set(&t->c4, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Table* t = table();
  const char* input = reinterpret_cast<const char*>(bytes);
  const void* zero = std::memchr(input, 0, size);
  const size_t textLen = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - input) : size;
  const std::string text(input, textLen);
  if (zero != nullptr) {
    // The rest overwrites the record after its deletion flag.
    const size_t recordLen = static_cast<size_t>(d4recWidth(t->data));
    const size_t n = std::min(size - textLen - 1, recordLen - 1);
    std::memcpy(t->data->record + 1, input + textLen + 1, n);
  }
  error4set(&t->c4, 0);
  t->c4.errExpr = textLen % 2 == 0;  // both ways of reporting parse failures
  EXPR4* e = nullptr;
  if (expr4parseLow(t->data, text.c_str(), nullptr, &e) == 0) {
    exercise(t, e, text);
    expr4free(e);
    int tagMarker = 0;
    if (expr4parseLow(t->data, text.c_str(), reinterpret_cast<TAG4*>(&tagMarker), &e) == 0) {
      expr4context(e, t->data);
      exercise(t, e, text);
      expr4free(e);
    }
  }
  error4set(&t->c4, 0);
  return 0;
}
