// Deep copy of a type library description into storage owned by the copy.
#include "platform/com/typelib_copy.h"

namespace veld::com {

// Each string is stored in a deque, whose elements stay in place as more are added, so the
// returned pointer stays valid for the copy's life. A null text stays null.
const char16_t* TypeLibCopy::keep(const char16_t* text) {
  if (text == nullptr) return nullptr;
  return strings_.emplace_back(text).c_str();
}

const IID* TypeLibCopy::keep(const IID* iid) { return iid ? &iids_.emplace_back(*iid) : nullptr; }

std::span<const ParamDesc> TypeLibCopy::copyParams(std::span<const ParamDesc> params) {
  // Each member gets its own vector, and the span is returned only once that vector is filled.
  // Later growth elsewhere cannot move it.
  std::vector<ParamDesc>& run = params_.emplace_back();
  for (const ParamDesc& p : params) run.push_back(ParamDesc{keep(p.name), p.type, p.flags, keep(p.iid)});
  return run;
}

std::span<const MemberDesc> TypeLibCopy::copyMembers(std::span<const MemberDesc> members) {
  std::vector<MemberDesc>& run = members_.emplace_back();
  for (const MemberDesc& m : members) {
    run.push_back(MemberDesc{keep(m.name), m.dispid, keep(m.help), m.slot, copyParams(m.params)});
  }
  return run;
}

// desc_ starts as a copy of source for its scalar fields, and the pointer and span fields are
// replaced at the end.
TypeLibCopy::TypeLibCopy(const TypeLibDesc& source) : desc_(source) {
  for (const InterfaceDesc* i : source.interfaces) {
    // The pointers point into the interfaces_ deque, which keeps them stable.
    interfacePtrs_.push_back(&interfaces_.emplace_back(InterfaceDesc{
        keep(i->name), i->iid, keep(i->help), i->typeFlags, i->dispatchBased, copyMembers(i->members)}));
  }
  for (const CoclassDesc& c : source.coclasses) {
    // The default interface is matched by pointer identity to a source interface and mapped to the
    // copy at the same position. It stays null if no source interface matches.
    const InterfaceDesc* defaultInterface = nullptr;
    for (size_t i = 0; i < source.interfaces.size(); ++i) {
      if (source.interfaces[i] == c.defaultInterface) defaultInterface = interfacePtrs_[i];
    }
    coclasses_.push_back(CoclassDesc{keep(c.name), c.clsid, keep(c.help), defaultInterface});
  }
  desc_.name = keep(source.name);
  desc_.help = keep(source.help);
  // Set only after all pushes are done, so the spans cover vectors that no longer grow.
  desc_.interfaces = interfacePtrs_;
  desc_.coclasses = coclasses_;
}

}  // namespace veld::com
