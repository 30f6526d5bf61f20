// The node heap: size classes, carving from growing regions (small ones from the ordinary heap first, so a
// small index stays small, then whole large pages), and the per-class free lists. Address
// sanitizer builds keep every byte outside a live block poisoned, so that an overrun is caught
// at the first byte past what was asked for.
#include "engine/mem4heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MEM4_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MEM4_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define MEM4_POISON(p, n) ((void)(p), (void)(n))
#define MEM4_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Block sizes, header included; a block of class k is kClassBytes[k] bytes from its header on.
constexpr uint32_t kClassBytes[kMem4Classes] = {32,   48,   64,   80,   96,   128,  160,  192,
                                                256,  320,  384,  512,  640,  768,  1024, 1280,
                                                1536, 2048, 2560, 3072, 4096, 5120, 6144, 8192};
constexpr uint32_t kBig = ~0u;  // the block came from malloc
constexpr size_t kHeader = 16;  // keeps blocks aligned to 16
// Regions before the first large page, each twice the one before (a small index never needs more).
constexpr size_t kFirstRegion = size_t{64} << 10;

struct Header {
  uint32_t cls;
};

int classOf(size_t total) {
  const uint32_t* at = std::lower_bound(std::begin(kClassBytes), std::end(kClassBytes), total);
  return at == std::end(kClassBytes) ? -1 : static_cast<int>(at - kClassBytes);
}

void setHeader(char* block, uint32_t cls) {
  MEM4_UNPOISON(block, sizeof(Header));
  reinterpret_cast<Header*>(block)->cls = cls;
  MEM4_POISON(block, sizeof(Header));
}

uint32_t headerOf(char* block) {
  MEM4_UNPOISON(block, sizeof(Header));
  const uint32_t cls = reinterpret_cast<Header*>(block)->cls;
  MEM4_POISON(block, sizeof(Header));
  return cls;
}

// Bytes of the i-th small region (64 KiB, 128 KiB, ... up to half a large page).
size_t smallBytes(size_t i) { return kFirstRegion << i; }
constexpr size_t kSmallRegions = 5;

// A fresh region for h; false without memory.
bool grow(MEM4HEAP* h) {
  size_t bytes = veld::platform::kLargePage;
  if (h->small.size() < kSmallRegions) {
    bytes = smallBytes(h->small.size());
    std::unique_ptr<char[]> region(new (std::nothrow) char[bytes]);
    if (!region) return false;
    h->next = region.get();
    h->small.push_back(std::move(region));
  } else {
    veld::platform::LargeRegion region(bytes);
    if (!region) return false;
    h->next = region.get();
    h->large.push_back(std::move(region));
  }
  h->end = h->next + bytes;
  MEM4_POISON(h->next, bytes);
  return true;
}

}  // namespace

MEM4HEAP::~MEM4HEAP() {
  // The memory goes back unpoisoned: whoever is given it next owns every byte.
  for (size_t i = 0; i < small.size(); ++i) MEM4_UNPOISON(small[i].get(), smallBytes(i));
  for (const veld::platform::LargeRegion& r : large) MEM4_UNPOISON(r.get(), veld::platform::kLargePage);
}

void* mem4alloc(MEM4HEAP* heap, size_t bytes) {
  if (!heap) return std::malloc(bytes);
  const int cls = classOf(bytes + kHeader);
  if (cls < 0) {
    char* block = static_cast<char*>(std::malloc(bytes + kHeader));
    if (!block) return nullptr;
    reinterpret_cast<Header*>(block)->cls = kBig;
    return block + kHeader;
  }
  char* block = static_cast<char*>(heap->freeBlocks[cls]);
  if (block) {
    MEM4_UNPOISON(block + kHeader, sizeof(void*));
    std::memcpy(&heap->freeBlocks[cls], block + kHeader, sizeof(void*));
    MEM4_POISON(block + kHeader, sizeof(void*));
  } else {
    if (static_cast<size_t>(heap->end - heap->next) < kClassBytes[cls] && !grow(heap)) return nullptr;
    block = heap->next;
    heap->next += kClassBytes[cls];
  }
  setHeader(block, static_cast<uint32_t>(cls));
  MEM4_UNPOISON(block + kHeader, bytes);
  return block + kHeader;
}

void mem4free(MEM4HEAP* heap, void* p) {
  if (!heap) return std::free(p);
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  const uint32_t cls = headerOf(block);
  if (cls == kBig) {
    std::free(block);
    return;
  }
  MEM4_POISON(block + kHeader, kClassBytes[cls] - kHeader);
  MEM4_UNPOISON(block + kHeader, sizeof(void*));
  std::memcpy(block + kHeader, &heap->freeBlocks[cls], sizeof(void*));
  MEM4_POISON(block + kHeader, sizeof(void*));
  heap->freeBlocks[cls] = block;
}
