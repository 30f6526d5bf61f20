// A deep copy of a type library description, so that a library read out of a module stays valid
// after the module is unloaded (a loaded library then holds no reference on its module).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/com/typelib_desc.h"

namespace veld::com {

class TypeLibCopy {
 public:
  explicit TypeLibCopy(const TypeLibDesc& source);
  TypeLibCopy(const TypeLibCopy&) = delete;
  TypeLibCopy& operator=(const TypeLibCopy&) = delete;
  const TypeLibDesc& desc() const { return desc_; }

 private:
  const char16_t* keep(const char16_t* text);
  const IID* keep(const IID* iid);
  std::span<const ParamDesc> copyParams(std::span<const ParamDesc> params);
  std::span<const MemberDesc> copyMembers(std::span<const MemberDesc> members);

  // Containers whose elements never move once added.
  std::deque<std::u16string> strings_;
  std::deque<IID> iids_;
  std::deque<std::vector<ParamDesc>> params_;    // one array per member
  std::deque<std::vector<MemberDesc>> members_;  // one array per interface
  std::deque<InterfaceDesc> interfaces_;
  std::vector<const InterfaceDesc*> interfacePtrs_;
  std::vector<CoclassDesc> coclasses_;
  TypeLibDesc desc_;
};

}  // namespace veld::com
