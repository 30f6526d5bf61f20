// Dates laid out by a picture such as "MM/DD/YY" or "CCYY/MM/DD": formatting "CCYYMMDD" text into
// the picture and reading text back. Picture letters: C century, Y year, M month, D day; any other
// character stands as it is. Pure functions; any thread.
#pragma once

#include "engine/internal.h"

// Writes the date (8 characters "CCYYMMDD", blanks for an empty date) as the picture lays it out:
// outLen characters, the picture cut or blank padded to that length. Each run of one letter takes
// the last digits of its part ("YY" the year in the century, "YYYY" the whole year); a run longer
// than its part is blank padded on the left.
void date4format(const char* ccyymmdd, const char* picture, char* out, int outLen);
// Reads len characters laid out by the picture: the Julian day, or 0 for a blank or invalid date.
// Without century positions a two-digit year below 50 is in the 2000s, else in the 1900s.
long date4parse(const char* text, int len, const char* picture);
// Julian day of a calendar date, or 0 when it is no date between the years 1 and 9999.
long date4julianChecked(int year, int month, int day);
// Writes "CCYYMMDD" of a Julian day; days outside the years 1 to 9999 give eight blanks.
void date4textChecked(double julianDay, char* ccyymmdd);
