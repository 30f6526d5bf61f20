// BSTR: a UTF-16 string whose pointer is preceded by a 4-byte count of its bytes and followed by a
// NUL unit (so it may hold embedded NULs and still read as a C string). The Sys* functions are the
// classic allocation entry points; a null BSTR is the empty string everywhere.
//
// Memory layout from the allocation start: u32 byte length, then the units, then two zero bytes.
// A ctypes host reads the length at ((uint32_t*)bstr)[-1].
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com_types.h"

using BSTR = OLECHAR*;

// Copies the NUL-terminated text; null for a null text or when memory runs out.
BSTR SysAllocString(LPCOLESTR text);
// Allocates len units and copies them from text, or zero-fills them when text is null.
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
// Allocates len bytes (copied from bytes, or zero-filled when null) plus the NUL unit.
BSTR SysAllocStringByteLen(const char* bytes, UINT len);
// Replaces *bstr by a copy of text; false when memory runs out (the old string is then kept).
INT SysReAllocString(BSTR* bstr, LPCOLESTR text);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

namespace veld::com {

// The units of a BSTR, embedded NULs included.
inline std::u16string_view bstrView(BSTR b) {
  return b ? std::u16string_view(b, SysStringLen(b)) : std::u16string_view();
}
BSTR allocBstr(std::u16string_view text);
// From UTF-8; null for malformed UTF-8 or when memory runs out.
BSTR allocBstrUtf8(std::string_view text);
// To UTF-8; false for unpaired surrogates.
bool bstrToUtf8(BSTR b, std::string* out);

// Owns one BSTR and frees it on destruction.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text) : b_(allocBstr(text)) {}
  // Takes ownership of b (named, so that a string literal is never taken for a BSTR).
  static Bstr attach(BSTR b) {
    Bstr owner;
    owner.b_ = b;
    return owner;
  }
  ~Bstr() { SysFreeString(b_); }
  Bstr(Bstr&& other) noexcept : b_(other.release()) {}
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) {
      SysFreeString(b_);
      b_ = other.release();
    }
    return *this;
  }
  BSTR get() const { return b_; }
  // For out parameters: frees the current string and hands out the slot.
  BSTR* out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  BSTR release() {
    BSTR b = b_;
    b_ = nullptr;
    return b;
  }
  std::u16string_view view() const { return bstrView(b_); }

 private:
  BSTR b_ = nullptr;
};

}  // namespace veld::com
