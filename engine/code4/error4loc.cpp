// The four location tables (groups 4, 6, 8 and 9) built from the lists in error4loc.h, and the
// lookup of a location code's entry.
#include "engine/code4/error4loc.h"

namespace {

// Each X(name, display, text) line of a list becomes the initializer {display, text}. The name is
// dropped here because the header already turns it into the location constant.
#define ERROR4_LOC_ENTRY(name, display, text) {display, text},
// The leading empty entry moves every list item up by one, so item k sits at index k+1 and the
// array is one longer than its list.
const ERROR4LOCATION kGroup9[] = {{0, nullptr}, ERROR4_LOCATIONS_9(ERROR4_LOC_ENTRY)};
const ERROR4LOCATION kGroup8[] = {{0, nullptr}, ERROR4_LOCATIONS_8(ERROR4_LOC_ENTRY)};
const ERROR4LOCATION kGroup6[] = {{0, nullptr}, ERROR4_LOCATIONS_6(ERROR4_LOC_ENTRY)};
const ERROR4LOCATION kGroup4[] = {{0, nullptr}, ERROR4_LOCATIONS_4(ERROR4_LOC_ENTRY)};
#undef ERROR4_LOC_ENTRY

}  // namespace

const ERROR4LOCATION* error4locationTable(int group, int* count) {
  const ERROR4LOCATION* table = nullptr;
  int n = 0;
  switch (group) {
    case 9: table = kGroup9; n = static_cast<int>(sizeof kGroup9 / sizeof kGroup9[0]); break;
    case 8: table = kGroup8; n = static_cast<int>(sizeof kGroup8 / sizeof kGroup8[0]); break;
    case 6: table = kGroup6; n = static_cast<int>(sizeof kGroup6 / sizeof kGroup6[0]); break;
    // n counts the empty entry too. For example, the group 4 list has 28 items, so n is 29.
    case 4: table = kGroup4; n = static_cast<int>(sizeof kGroup4 / sizeof kGroup4[0]); break;
    default: break;
  }
  if (count) *count = n;
  return table;
}

const ERROR4LOCATION* error4location(long location) {
  // Codes below 10000, including 0 and every negative value, belong to no group. This is also why
  // the division and modulo below only ever see non-negative values.
  if (location < 10000) return nullptr;
  int count = 0;
  const ERROR4LOCATION* table = error4locationTable(static_cast<int>(location / 10000), &count);
  // Worked example: L4_CODE4LOGTRIGGER is 90004, which gives group 9 and entry 4 + 1 = 5, the
  // entry {91005, "code4logTrigger"}.
  const long entry = location % 10000 + 1;
  // A group without a table returns null. So does an index past its list: 40028 gives entry 29 of
  // a 29-entry table. On null, locationText in error4format.cpp yields null and appendLine leaves
  // the location line out.
  if (!table || entry >= count) return nullptr;
  return &table[entry];
}
