// BSTR allocation: one malloc block holding the byte count, the units and a NUL unit.
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>

#include "platform/com/utf.h"

namespace {

// The byte count sits in the four bytes just before the returned pointer, which is where header()
// steps back to.
constexpr size_t kPrefix = sizeof(uint32_t);
// Longest payload whose byte count fits the prefix together with the NUL unit.
constexpr uint64_t kMaxBytes = 0xFFFFFFFFull - kPrefix - sizeof(OLECHAR);

uint32_t* header(BSTR b) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(b) - kPrefix); }

BSTR allocBytes(const void* src, uint64_t bytes) {
  // Rejects any payload whose count plus the NUL unit would not fit in 32 bits, so the cast below
  // is exact.
  if (bytes > kMaxBytes) return nullptr;
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  uint32_t len = static_cast<uint32_t>(bytes);
  std::memcpy(block, &len, kPrefix);
  // A null source gives a zeroed payload of the asked length, not a null string.
  if (src != nullptr) {
    std::memcpy(block + kPrefix, src, bytes);
  } else {
    std::memset(block + kPrefix, 0, bytes);
  }
  // The trailing NUL unit is not counted in the prefix.
  std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(block + kPrefix);
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (text == nullptr) return nullptr;
  // The length counts units up to the first NUL: "ab" gives 4 payload bytes in a 10-byte block.
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
  return allocBytes(text, static_cast<uint64_t>(len) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT len) { return allocBytes(bytes, len); }

INT SysReAllocString(BSTR* bstr, LPCOLESTR text) {
  if (bstr == nullptr) return 0;
  BSTR copy = SysAllocString(text);
  // A failed allocation leaves *bstr untouched; a null text frees the old string and stores null.
  if (copy == nullptr && text != nullptr) return 0;
  SysFreeString(*bstr);
  *bstr = copy;
  return 1;
}

void SysFreeString(BSTR bstr) {
  if (bstr != nullptr) std::free(header(bstr));
}

UINT SysStringByteLen(BSTR bstr) { return bstr ? *header(bstr) : 0; }
// An odd byte count rounds down, so 5 bytes give 2 units.
UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

namespace veld::com {

BSTR allocBstr(std::u16string_view text) {
  // Checked before multiplying, so the byte count cannot wrap.
  if (text.size() > kMaxBytes / sizeof(OLECHAR)) return nullptr;
  return allocBytes(text.data(), text.size() * sizeof(OLECHAR));
}

BSTR allocBstrUtf8(std::string_view text) {
  std::u16string wide;
  if (!utf8ToUtf16(text, &wide)) return nullptr;
  return allocBstr(wide);
}

bool bstrToUtf8(BSTR b, std::string* out) { return utf16ToUtf8(bstrView(b), out); }

}  // namespace veld::com
