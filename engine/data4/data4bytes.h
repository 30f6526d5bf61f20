// Byte-order helpers for the on-disk formats: .dbf headers and fields are little-endian, .fpt
// headers and block headers big-endian. Plain inline functions over unaligned byte pointers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Reads and writes 16- and 32-bit integers in either byte order by building or splitting them one
// byte at a time, so any address works and the host's byte order never matters. Doubles and 64-bit
// integers are instead copied as raw bytes with memcpy, which gives the stored little-endian value
// only because this assertion holds the build to a little-endian host.
static_assert(std::endian::native == std::endian::little, "doubles and int64 are copied as stored");

inline uint16_t x4get16le(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  // The bytes are promoted to int before the shift, so b[1] << 8 keeps its bits above the low
  // byte.
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t x4get32le(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  // Each byte is widened to uint32_t before shifting, so b[3] << 24 happens in unsigned arithmetic
  // and cannot overflow a signed int.
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline uint32_t x4get32be(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}
inline uint16_t x4get16be(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline void x4put16le(void* p, uint16_t v) {
  unsigned char* b = static_cast<unsigned char*>(p);
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
}
inline void x4put32le(void* p, uint32_t v) {
  unsigned char* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void x4put32be(void* p, uint32_t v) {
  unsigned char* b = static_cast<unsigned char*>(p);
  // The shift falls from 24 to 0, so the highest byte comes first: 0x01020304 is stored as 01 02
  // 03 04.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
inline void x4put16be(void* p, uint16_t v) {
  unsigned char* b = static_cast<unsigned char*>(p);
  b[0] = static_cast<unsigned char>(v >> 8);
  b[1] = static_cast<unsigned char>(v);
}
inline double x4getDouble(const void* p) {
  double d;
  std::memcpy(&d, p, sizeof d);  // the platform is little-endian, as the format
  return d;
}
inline void x4putDouble(void* p, double d) { std::memcpy(p, &d, sizeof d); }
// memcpy rather than a pointer cast, so the bytes need no alignment.
inline int64_t x4get64le(const void* p) {
  int64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void x4put64le(void* p, int64_t v) { std::memcpy(p, &v, sizeof v); }
