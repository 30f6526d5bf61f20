// Date pictures: formatting "CCYYMMDD" into a picture and reading it back, with the range checks
// that keep Julian day conversions within four-digit years.
#include "engine/data4/date4fmt.h"

#include <cstring>

#include "engine/data4/field4.h"

namespace {

constexpr long kFirstDay = 1721426;  // 1 January of year 1
constexpr long kLastDay = 5373484;   // 31 December 9999

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Offset in "CCYYMMDD" of the part a run of n letters c stands for.
int partOffset(char c, int n) {
  switch (c) {
    case 'C': return 0;
    // A run of three or more Y takes the whole year from offset 0. One or two Y take the year
    // within its century at offset 2.
    case 'Y': return n > 2 ? 0 : 2;
    case 'M': return 4;
    default: return 6;  // 'D'
  }
}

bool isPartLetter(char c) { return c == 'C' || c == 'Y' || c == 'M' || c == 'D'; }

}  // namespace

// Walks the picture in runs of one character. Non-letters are copied as they are. A run "M" writes
// only the last month digit, and "YYYYY" writes the four year digits into its last four places,
// with the first left blank by the memset.
void date4format(const char* ccyymmdd, const char* picture, char* out, int outLen) {
  const int pictureLen = static_cast<int>(std::strlen(picture));
  std::memset(out, ' ', static_cast<size_t>(outLen));
  for (int i = 0; i < pictureLen && i < outLen;) {
    const char c = picture[i];
    int n = 1;
    while (i + n < pictureLen && picture[i + n] == c) ++n;
    if (!isPartLetter(c)) {
      for (int k = 0; k < n && i + k < outLen; ++k) out[i + k] = c;
      i += n;
      continue;
    }
    const int partLen = c == 'Y' && n > 2 ? 4 : 2;
    const int at = partOffset(c, n);
    // The last min(n, partLen) digits of the part, right-aligned in the run.
    const int take = n < partLen ? n : partLen;
    for (int k = 0; k < take; ++k) {
      const int pos = i + n - take + k;
      if (pos < outLen) out[pos] = ccyymmdd[at + partLen - take + k];
    }
    i += n;
  }
}

// Digits are gathered per letter in picture order, and positions under non-letters are ignored. A
// blank at a letter position is skipped, while any other non-digit makes the whole result 0.
long date4parse(const char* text, int len, const char* picture) {
  const int pictureLen = static_cast<int>(std::strlen(picture));
  int century = -1, year = 0, yearDigits = 0, month = 0, day = 0;
  bool any = false;
  for (int i = 0; i < pictureLen && i < len; ++i) {
    const char c = picture[i];
    if (!isPartLetter(c)) continue;
    const char t = text[i];
    if (t == ' ') continue;
    if (t < '0' || t > '9') return 0;
    any = true;
    const int d = t - '0';
    switch (c) {
      // century starts at -1, so C positions that are all blank count as a picture without a
      // century.
      case 'C': century = (century < 0 ? 0 : century) * 10 + d; break;
      case 'Y': year = year * 10 + d, ++yearDigits; break;
      case 'M': month = month * 10 + d; break;
      default: day = day * 10 + d; break;
    }
  }
  if (!any) return 0;
  // With two or fewer year digits, a YY of 49 gives 2049 and 50 gives 1950. A CC of 19 with a YY
  // of 07 gives 1907. A picture with no Y positions yields year 2000, or century times 100.
  if (yearDigits <= 2) year += century >= 0 ? century * 100 : (year < 50 ? 2000 : 1900);
  return date4julianChecked(year, month, day);
}

long date4julianChecked(int year, int month, int day) {
  // Checks the range first, because date4yymmddToJulian returns -1 rather than 0 and has no upper
  // year bound.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return 0;
  return date4yymmddToJulian(year, month, day);
}

void date4textChecked(double julianDay, char* ccyymmdd) {
  // Written as a negation so that NaN also ends up as blanks.
  if (!(julianDay >= kFirstDay && julianDay <= kLastDay)) {
    std::memset(ccyymmdd, ' ', 8);
    return;
  }
  char text[9];
  date4assign(text, static_cast<long>(julianDay));
  std::memcpy(ccyymmdd, text, 8);
}
