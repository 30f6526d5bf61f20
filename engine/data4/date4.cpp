// Dates as Julian day numbers (1721426 is 1 January of year 1 in the proleptic Gregorian calendar)
// and their "CCYYMMDD" storage form.
#include <cstring>

#include "engine/data4/field4.h"

namespace {

constexpr long kJulianYear1 = 1721426;

bool leap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(long y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Days in years 1 to y-1 under the Gregorian leap rule. For example, y 5 gives p 4 and 1460 + 1 =
// 1461.
long daysBeforeYear(long y) {
  const long p = y - 1;
  return 365 * p + p / 4 - p / 100 + p / 400;
}

}  // namespace

// Returns -1 for any impossible date, or for year 0 and below. For year 1, month 3, day 1, days
// becomes 0 + 31 + 28, giving 1721426 + 59 = 1721485.
long date4yymmddToJulian(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return -1;
  long days = daysBeforeYear(year);
  for (int m = 1; m < month; ++m) days += daysInMonth(year, m);
  return kJulianYear1 + days + day - 1;
}

// Splits the days into 400-year cycles of 146097 days, centuries of 36524, 4-year blocks of 1461,
// and years. The last century and the last year of a block are one day longer, so a quotient of 4
// is clamped to 3 to keep their final day inside them.
void date4julianToYmd(long julianDay, int* year, int* month, int* day) {
  long days = julianDay - kJulianYear1;  // days since 1 January of year 1
  long y = days / 146097 * 400 + 1;
  days %= 146097;
  long c = days / 36524;
  if (c == 4) c = 3;
  y += c * 100;
  days -= c * 36524;
  y += days / 1461 * 4;
  days %= 1461;
  long k = days / 365;
  if (k == 4) k = 3;
  y += k;
  days -= k * 365;
  int m = 1;
  while (days >= daysInMonth(y, m)) days -= daysInMonth(y, m++);
  *year = static_cast<int>(y);
  *month = m;
  *day = static_cast<int>(days) + 1;
}

// Reads exactly 8 characters. All blanks or all zeros give 0, any non-digit gives -1, and
// otherwise the result is date4yymmddToJulian's, which is -1 for a month such as 13.
long date4long(const char* text) {
  bool blank = true;
  bool zeros = true;
  for (int i = 0; i < 8; ++i) {
    if (text[i] != ' ') blank = false;
    if (text[i] != '0') zeros = false;
  }
  if (blank || zeros) return 0;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v[i] = text[i] - '0';
  }
  const int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  return date4yymmddToJulian(year, v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

void date4assign(char* text, long julianDay) {
  if (julianDay < kJulianYear1) {
    // Day numbers before year 1 (and 0 or negative ones) have no CCYYMMDD form.
    std::memset(text, ' ', 8);
    return;
  }
  int y, m, d;
  date4julianToYmd(julianDay, &y, &m, &d);
  // Years past 9999 need a fifth digit, so the field is filled with '*' instead.
  if (y > 9999) {
    std::memset(text, '*', 8);
    return;
  }
  const int parts[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, d / 10, d % 10};
  for (int i = 0; i < 8; ++i) text[i] = static_cast<char>('0' + parts[i]);
}
