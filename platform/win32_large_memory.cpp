// Large regions on Windows: committed, zero-filled pages from VirtualAlloc (aligned to 64 KiB by
// the system), given back whole.
#include <windows.h>

#include "platform/large_memory.h"

namespace veld::platform {

void* largeAlloc(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void largeFree(void* region, std::size_t bytes) {
  if (region && bytes) VirtualFree(region, 0, MEM_RELEASE);
}

}  // namespace veld::platform
