// Large, long-lived memory regions (block caches): taken straight from the system in whole
// 2 MiB-aligned pieces that the system may back with large pages, so that touching them costs
// few page faults and random reads across them few address-translation misses.
#pragma once

#include <cstddef>

namespace veld::platform {

// Granule of large regions: sizes are best asked in multiples of it.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// A zero-filled region of bytes (rounded up to whole pages), or null when the system has none.
void* largeAlloc(std::size_t bytes);
// Gives back a region from largeAlloc with the same byte count; null is ignored.
void largeFree(void* region, std::size_t bytes);

// Owner of one large region.
class LargeRegion {
 public:
  LargeRegion() = default;
  explicit LargeRegion(std::size_t bytes) : data_(static_cast<char*>(largeAlloc(bytes))), bytes_(data_ ? bytes : 0) {}
  ~LargeRegion() { largeFree(data_, bytes_); }
  LargeRegion(LargeRegion&& o) noexcept : data_(o.data_), bytes_(o.bytes_) { o.data_ = nullptr, o.bytes_ = 0; }
  LargeRegion& operator=(LargeRegion&& o) noexcept {
    if (this != &o) {
      largeFree(data_, bytes_);
      data_ = o.data_, bytes_ = o.bytes_;
      o.data_ = nullptr, o.bytes_ = 0;
    }
    return *this;
  }
  LargeRegion(const LargeRegion&) = delete;
  LargeRegion& operator=(const LargeRegion&) = delete;
  char* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  char* data_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace veld::platform
