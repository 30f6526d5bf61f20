// The layout of a new data file computed from a field definition list: the checks of every field
// (type, length, name, null and auto-increment options), the descriptors, the record and header
// lengths, and the 32-byte header that d4create writes.
#pragma once

#include "engine/internal.h"

#include <vector>

#include "engine/data4/data4.h"

struct D4LAYOUT {
  std::vector<unsigned char> descriptors;  // 32 bytes per field, _NullFlags last when present
  int numDescriptors = 0;
  unsigned recLen = 0;
  unsigned headerLen = 0;
  int hasMemo = 0;
  int hasAutoIncrement = 0;
  int numNullable = 0;
  int vfp = 0;
};

// Validates the list and fills out: 0 or an error raised at d4create's locations.
int d4layoutBuild(CODE4* c4, const FIELD4INFO* fields, int vfp, D4LAYOUT* out);
// The header of a new, empty file of that layout (dated today).
void d4layoutHeader(const D4LAYOUT& layout, CODE4* c4, unsigned char header[kDbfHeaderSize]);
