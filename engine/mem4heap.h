// A heap for many small buffers that are walked together (the nodes of an index): blocks of a few
// size classes carved from large pages, so that a walk through thousands of them touches few pages.
// Freed blocks go back to their class and are reused; the pages are let go with the heap. One
// caller thread. Blocks above the largest class come from malloc; a null heap means plain
// malloc and free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/large_memory.h"

constexpr int kMem4Classes = 24;

struct MEM4HEAP {
  MEM4HEAP() = default;
  ~MEM4HEAP();
  MEM4HEAP(const MEM4HEAP&) = delete;
  MEM4HEAP& operator=(const MEM4HEAP&) = delete;

  void* freeBlocks[kMem4Classes] = {};  // per class, linked through their first bytes
  std::vector<std::unique_ptr<char[]>> small;      // the first regions, growing in size
  std::vector<veld::platform::LargeRegion> large;  // then one large page each
  char* next = nullptr;  // carving point in the newest region
  char* end = nullptr;
};

// A block of at least `bytes` bytes aligned to 16, or null without memory.
void* mem4alloc(MEM4HEAP* heap, size_t bytes);
// Gives back a block of mem4alloc (null is ignored); heap must be the one it came from.
void mem4free(MEM4HEAP* heap, void* p);
