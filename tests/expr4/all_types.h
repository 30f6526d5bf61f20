// The table the expression tests and the fuzz target evaluate against: one field of every type an
// expression can read (NULLI may hold null, VFIELD is of a type expressions cannot use).
#pragma once

#include <string>

#include "engine/data4/data4.h"

inline DATA4* expr4CreateAllTypes(CODE4* c4, const std::string& path) {
  static char names[][11] = {"NAME", "CODE", "AMOUNT", "COUNT", "BIRTH", "FLAG", "IMAGEID", "ALBUMID", "DATE",
                             "PRICE", "STAMP", "WNAME", "NOTES", "PVAL", "QVAL", "RVAL", "BIG", "DAY2", "TIM3",
                             "TS4", "NULLI", "OWIDE", "FLT", "VFIELD", "PATHID", "GEN"};
  const FIELD4INFO info[] = {
      {names[0], 'C', 10, 0, 0},  {names[1], 'C', 5, 0, 0},  {names[2], 'N', 8, 2, 0},  {names[3], 'N', 5, 0, 0},
      {names[4], 'D', 8, 0, 0},   {names[5], 'L', 1, 0, 0},  {names[6], 'I', 4, 0, 0},  {names[7], 'I', 4, 0, 0},
      {names[8], 'B', 8, 0, 0},   {names[9], 'Y', 8, 4, 0},  {names[10], 'T', 8, 0, 0}, {names[11], 'W', 20, 0, 0},
      {names[12], 'M', 4, 0, 0},  {names[13], 'P', 4, 0, 0}, {names[14], 'Q', 2, 0, 0}, {names[15], 'R', 2, 0, 0},
      {names[16], '1', 8, 0, 0},  {names[17], '2', 6, 0, 0}, {names[18], '3', 6, 0, 0}, {names[19], '4', 16, 0, 0},
      {names[20], 'I', 4, 0, r4null}, {names[21], 'O', 10, 0, 0}, {names[22], 'F', 6, 1, 0},
      {names[23], 'V', 16, 0, 0}, {names[24], 'I', 4, 0, 0}, {names[25], 'G', 4, 0, 0}, {nullptr, 0, 0, 0, 0}};
  c4->compatibility = 30;
  return d4create(c4, path.c_str(), info, nullptr);
}
