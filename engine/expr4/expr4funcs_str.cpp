// Evaluation routines on strings: concatenation (results already lie end to end), STR and STRZERO
// formatting, SUBSTR/LEFT/RIGHT, UPPER, the TRIM family, PADL/PADR, CHR, L2BIN, and DESCEND/ASCEND,
// which turn a value into its key bytes.
#include <cmath>

#include "engine/expr4/expr4funcs.h"
#include "engine/expr4/expr4keyenc.h"
#include "engine/data4/field4.h"
#include "platform/codepage.h"

namespace {

// An integer right-aligned in len characters behind blanks, "-" before its first digit; a value
// that does not fit fills the area with "*".
void formatInteger(int64_t v, char* out, int len) {
  uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  int i = len;
  do {
    if (i == 0) {
      std::memset(out, '*', static_cast<size_t>(len));
      return;
    }
    out[--i] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (v < 0) {
    if (i == 0) {
      std::memset(out, '*', static_cast<size_t>(len));
      return;
    }
    out[--i] = '-';
  }
  std::memset(out, ' ', static_cast<size_t>(i));
}

// STR's formatting: whole numbers without decimals directly, everything else as a field's number.
void formatNumber(double v, char* out, int len, int dec) {
  if (len <= 0) return;
  if (!std::isfinite(v)) {
    std::memset(out, '*', static_cast<size_t>(len));
  } else if (dec == 0 && v == std::trunc(v) && std::fabs(v) < 1e15) {
    formatInteger(static_cast<int64_t>(v), out, len);
  } else {
    c4dtoa45(v, out, len, dec);  // overflow leaves "*" characters: not an error here
  }
}

int trailingBlanks(const char* p, int len) {
  int n = 0;
  while (n < len && p[len - 1 - n] == ' ') ++n;
  return n;
}

// Trailing blanks become zero bytes (zero bytes already there count as trailing).
void toTrim(char* p, int len) {
  for (int i = len - 1; i >= 0 && (p[i] == ' ' || p[i] == '\0'); --i) p[i] = '\0';
}

void toLtrim(char* p, int len) {
  int k = 0;
  while (k < len && (p[k] == ' ' || p[k] == '\0')) ++k;
  std::memmove(p, p + k, static_cast<size_t>(len - k));
  std::memset(p + len - k, 0, static_cast<size_t>(k));
}

}  // namespace

// String "+": the second operand already follows the first unless one of them was a constant.
void e4concat(E4REGS& r, const E4INFO& e) {
  char** a = e4pop(r, 2);
  char* out = e4out(r, e);
  const int len0 = e.opLen[0];
  if (a[0] != out) std::memmove(out, a[0], static_cast<size_t>(len0));
  if (a[1] != out + len0) std::memmove(out + len0, a[1], static_cast<size_t>(e.opLen[1]));
  e4push(r, out);
}

// String "-": concatenation with the first operand's trailing blanks moved to the end.
void e4concatTrim(E4REGS& r, const E4INFO& e) {
  e4concat(r, e);
  char* out = r.stack[r.top - 1];
  const int len0 = e.opLen[0];
  const int blanks = trailingBlanks(out, len0);
  if (blanks == 0) return;
  std::memmove(out + len0 - blanks, out + len0, static_cast<size_t>(e.opLen[1]));
  std::memset(out + e.len - blanks, ' ', static_cast<size_t>(blanks));
}

void e4chr(E4REGS& r, const E4INFO& e) {
  const double v = e4getDouble(*e4pop(r, 1));
  char* out = e4out(r, e);
  *out = static_cast<char>(e4toInt32(v) & 0xFF);
  e4push(r, out);
}

void e4str(E4REGS& r, const E4INFO& e) {
  const double v = e4getDouble(*e4pop(r, 1));
  char* out = e4out(r, e);
  formatNumber(v, out, e.i1, e.i2);
  e4push(r, out);
}

// STR of wide text: each UTF-16 unit up to the first zero unit as one character ("?" above 255),
// blank padded.
void e4strWide(E4REGS& r, const E4INFO& e) {
  const char* src = *e4pop(r, 1);
  char* out = e4out(r, e);
  const int units = e.opLen[0] / 2;
  bool ended = false;
  for (int k = 0; k < e.len; ++k) {
    const unsigned unit = ended || k >= units ? 0
                          : static_cast<unsigned char>(src[2 * k]) | (static_cast<unsigned char>(src[2 * k + 1]) << 8);
    ended = unit == 0;
    out[k] = ended ? ' ' : unit < 256 ? static_cast<char>(unit) : '?';
  }
  e4push(r, out);
}

// STR with leading zeros in place of the leading blanks; a minus sign stays in front.
void e4strZero(E4REGS& r, const E4INFO& e) {
  e4str(r, e);
  char* out = r.stack[r.top - 1];
  int k = 0;
  while (k < e.len && out[k] == ' ') ++k;
  if (k == 0) return;
  std::memset(out, '0', static_cast<size_t>(k));
  if (k < e.len && out[k] == '-') {
    out[k] = '0';
    out[0] = '-';
  }
}

// SUBSTR, LEFT and RIGHT: the folded count of characters from the folded start.
void e4substr(E4REGS& r, const E4INFO& e) {
  const char* src = *e4pop(r, 1);
  char* out = e4out(r, e);
  std::memmove(out, src + e.i1, static_cast<size_t>(e.i2));
  e4push(r, out);
}

void e4upper(E4REGS& r, const E4INFO& e) {
  char* out = e4inPlace(r, e, e.len);
  if (r.expr->data->dataFile->codePage == 3) {
    veld::platform::charUpperAnsi(out, static_cast<size_t>(e.len));
  } else {
    for (int i = 0; i < e.len; ++i)
      if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
  }
  e4push(r, out);
}

// TRIM turns trailing blanks into zero bytes; the length stays.
void e4trim(E4REGS& r, const E4INFO& e) {
  char* out = e4inPlace(r, e, e.len);
  toTrim(out, e.len);
  e4push(r, out);
}

// LTRIM moves the text left past its leading blanks and zero bytes and fills the end with zeros.
void e4ltrim(E4REGS& r, const E4INFO& e) {
  char* out = e4inPlace(r, e, e.len);
  toLtrim(out, e.len);
  e4push(r, out);
}

void e4alltrim(E4REGS& r, const E4INFO& e) {
  char* out = e4inPlace(r, e, e.len);
  toLtrim(out, e.len);
  toTrim(out, e.len);
  e4push(r, out);
}

// PADL: the text without its trailing zero bytes, right-aligned in the pad length behind blanks.
void e4padl(E4REGS& r, const E4INFO& e) {
  const char* src = *e4pop(r, 1);
  char* out = e4out(r, e);
  int n = e.len < e.opLen[0] ? e.len : e.opLen[0];
  while (n > 0 && src[n - 1] == '\0') --n;
  std::memmove(out + e.len - n, src, static_cast<size_t>(n));
  std::memset(out, ' ', static_cast<size_t>(e.len - n));
  e4push(r, out);
}

// PADR: trailing zero bytes and the pad area become blanks.
void e4padr(E4REGS& r, const E4INFO& e) {
  const char* src = *e4pop(r, 1);
  char* out = e4out(r, e);
  const int n = e.len < e.opLen[0] ? e.len : e.opLen[0];
  std::memmove(out, src, static_cast<size_t>(n));
  for (int i = n - 1; i >= 0 && out[i] == '\0'; --i) out[i] = ' ';
  std::memset(out + n, ' ', static_cast<size_t>(e.len - n));
  e4push(r, out);
}

void e4l2bin(E4REGS& r, const E4INFO& e) {
  const double v = e4getDouble(*e4pop(r, 1));
  char* out = e4out(r, e);
  e4putInt(out, e4toInt32(v));
  e4push(r, out);
}

void e4ascend(E4REGS& r, const E4INFO& e) {
  const char* src = *e4pop(r, 1);
  char* out = e4out(r, e);
  e4keyFromValue(e.opType[0], src, e.opLen[0], out);
  e4push(r, out);
}

// DESCEND: the ascending key with every byte complemented.
void e4descend(E4REGS& r, const E4INFO& e) {
  e4ascend(r, e);
  char* out = r.stack[r.top - 1];
  for (int i = 0; i < e.len; ++i) out[i] = static_cast<char>(~out[i]);
}
