// The index validator: walks every tree of an open index (the tag directory and each tag) and the
// free list, and with a data handle compares each tag with the keys the records give. Reports the
// first problem as text; never changes the file. Calls the index code; one caller thread.
//
// Checked: node attributes (root bit only on the root, leaves all at one depth), entries in strictly
// ascending (key, record) order within and across nodes, each branch entry equal to the greatest
// entry of its child, neighbour links matching the left-to-right order on every level, no node
// reached twice or shared between trees, the free list free of cycles and of live nodes, and the
// entry counts. With data: every record passing the filter has exactly its key in the tag, with its
// record number, and the tag holds nothing else (unique tags: each key once, from one of the
// records that have it).
#pragma once

#include <cstddef>

#include "engine/index4/index4.h"

struct I4CHECKTAG {
  char name[kCdx4TagNameMax + 1];
  long keys;    // entries in the tag
  int depth;    // levels of the tree
  long nodes;   // nodes of the tree
};

struct I4CHECK {
  char problem[512];   // first problem found, empty when clean
  int tags;            // tags checked (the directory not counted)
  long freeNodes;      // nodes on the free list
  I4CHECKTAG tag[64];  // the first 64 tags
};

// 0 when the index is consistent (and matches the records of data when data is not null), E4_INDEX
// when a problem was found (its text in report->problem), or another negative error of the file.
int i4check(INDEX4* index, DATA4* data, I4CHECK* report);
