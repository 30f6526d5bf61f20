// Evaluation routines on dates and times: DTOS, DTOC, CTOD, STOD, DATE, TIME, DATETIME and the
// DAY, MONTH and YEAR parts of date text or Julian day numbers.
#include <algorithm>
#include <cstdio>

#include "engine/data4/date4fmt.h"
#include "engine/expr4/expr4funcs.h"
#include "engine/data4/field4.h"
#include "platform/env.h"

namespace {

constexpr int32_t kMillisecondsPerDay = 86400000;

// Day, month or year of "CCYYMMDD" text as a number (blanks read as 0).
double datePart(const char* text, int part) {
  switch (part) {
    case E4PART_DAY: return static_cast<double>(c4atol(text + 6, 2));
    case E4PART_MONTH: return static_cast<double>(c4atol(text + 4, 2));
    default: return static_cast<double>(c4atol(text, 4));
  }
}

// DTOS of date text: the 8 characters, except that "       0" is an empty date.
void dtosOf(const char* src, char* out) {
  if (std::memcmp(src, "       0", 8) == 0)
    std::memset(out, ' ', 8);
  else
    std::memmove(out, src, 8);
}

}  // namespace

void e4dtosText(E4REGS& r, const E4INFO& e) {
  const char* src = *e4pop(r, 1);
  char* out = e4out(r, e);
  dtosOf(src, out);
  e4push(r, out);
}

void e4dtosDouble(E4REGS& r, const E4INFO& e) {
  const double day = e4getDouble(*e4pop(r, 1));
  char* out = e4out(r, e);
  date4textChecked(day, out);
  e4push(r, out);
}

void e4dtocText(E4REGS& r, const E4INFO& e) {
  char date[8];
  dtosOf(*e4pop(r, 1), date);
  char* out = e4out(r, e);
  date4format(date, r.expr->datePicture, out, e.len);
  e4push(r, out);
}

void e4dtocDouble(E4REGS& r, const E4INFO& e) {
  char date[8];
  date4textChecked(e4getDouble(*e4pop(r, 1)), date);
  char* out = e4out(r, e);
  date4format(date, r.expr->datePicture, out, e.len);
  e4push(r, out);
}

// TIME(): the local time as "HH:MM:SS".
void e4time(E4REGS& r, const E4INFO& e) {
  const veld::platform::LocalTime now = veld::platform::Env::current()->localTime();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100, now.second % 100);
  char* out = e4out(r, e);
  std::memcpy(out, text, 8);
  e4push(r, out);
}

// DATETIME(year, month, day [, hour, minute, second]): Julian day and milliseconds of the day, as a
// datetime field holds them; an invalid date gives the empty datetime.
void e4dateTime(E4REGS& r, const E4INFO& e) {
  char** a = e4pop(r, e.numParms);
  int32_t parts[6] = {0, 0, 0, 0, 0, 0};
  for (int k = 0; k < e.numParms && k < 6; ++k) parts[k] = e4toInt32(e4getDouble(a[k]));
  const long day = date4julianChecked(parts[0], parts[1], parts[2]);
  const int64_t ms = ((static_cast<int64_t>(parts[3]) * 60 + parts[4]) * 60 + parts[5]) * 1000;
  char* out = e4out(r, e);
  e4putInt(out, static_cast<int32_t>(day));
  e4putInt(out + 4, day == 0 ? 0 : static_cast<int32_t>(std::clamp<int64_t>(ms, 0, kMillisecondsPerDay - 1)));
  e4push(r, out);
}

// STOD: "CCYYMMDD" text to a Julian day (0 when it is no date).
void e4stod(E4REGS& r, const E4INFO& e) {
  const char* src = *e4pop(r, 1);
  char date[9];
  std::memset(date, ' ', 8);
  std::memcpy(date, src, static_cast<size_t>(std::min(e.opLen[0], 8)));
  date[8] = '\0';
  const long day = date4long(date);
  e4resultDouble(r, e, day > 0 ? static_cast<double>(day) : 0.0);
}

// CTOD: text in the date picture to a Julian day.
void e4ctod(E4REGS& r, const E4INFO& e) {
  const char* src = *e4pop(r, 1);
  e4resultDouble(r, e, static_cast<double>(date4parse(src, e.opLen[0], r.expr->datePicture)));
}

void e4date(E4REGS& r, const E4INFO& e) {
  const veld::platform::LocalTime now = veld::platform::Env::current()->localTime();
  e4resultDouble(r, e, static_cast<double>(date4julianChecked(now.year, now.month, now.day)));
}

template <int Part>
void e4datePartText(E4REGS& r, const E4INFO& e) {
  const char* src = *e4pop(r, 1);
  e4resultDouble(r, e, datePart(src, Part));
}

template <int Part>
void e4datePartDouble(E4REGS& r, const E4INFO& e) {
  char date[8];
  date4textChecked(e4getDouble(*e4pop(r, 1)), date);
  e4resultDouble(r, e, datePart(date, Part));
}

template void e4datePartText<E4PART_DAY>(E4REGS&, const E4INFO&);
template void e4datePartText<E4PART_MONTH>(E4REGS&, const E4INFO&);
template void e4datePartText<E4PART_YEAR>(E4REGS&, const E4INFO&);
template void e4datePartDouble<E4PART_DAY>(E4REGS&, const E4INFO&);
template void e4datePartDouble<E4PART_MONTH>(E4REGS&, const E4INFO&);
template void e4datePartDouble<E4PART_YEAR>(E4REGS&, const E4INFO&);
