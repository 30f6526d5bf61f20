// Large regions on POSIX: an anonymous mapping with room to start on a 2 MiB boundary, the slack
// at both ends given back, and the rest offered for transparent large pages.
#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace veld::platform {

namespace {

std::size_t roundUp(std::size_t bytes) { return (bytes + 4095) & ~std::size_t{4095}; }

}  // namespace

void* largeAlloc(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  const std::size_t size = roundUp(bytes);
  if (size < bytes) return nullptr;
  const bool aligned = size >= kLargePage;
  const std::size_t span = aligned ? size + kLargePage : size;
  if (span < size) return nullptr;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  if (!aligned) return raw;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t at = (start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
  if (at > start) munmap(raw, at - start);
  const std::uintptr_t end = start + span, used = at + size;
  if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
  void* region = reinterpret_cast<void*>(at);
#ifdef MADV_HUGEPAGE
  madvise(region, size, MADV_HUGEPAGE);  // a hint; refused where large pages are off
#endif
  return region;
}

void largeFree(void* region, std::size_t bytes) {
  if (region && bytes) munmap(region, roundUp(bytes));
}

}  // namespace veld::platform
