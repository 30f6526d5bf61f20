// The binary layout a foreign host relies on: vtable slot numbers of the base interfaces and the
// sizes and offsets of the shared structures.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/com/dispatch.h"

namespace {

// An object whose methods report their own slot through the HRESULT, so that calling vtable[i]
// as a plain function shows which method sits at slot i.
class SlotProbe : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return 0; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 2; }
  HRESULT GetTypeInfoCount(UINT*) override { return 3; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return 4; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return 5; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return 6; }
};

TEST(Abi, DispatchSlotsAreDeclarationOrder) {
  SlotProbe probe;
  void** vtable = *reinterpret_cast<void***>(&probe);
  using Fn0 = HRESULT (*)(void*);
  using FnQI = HRESULT (*)(void*, const IID*, void**);
  EXPECT_EQ(reinterpret_cast<FnQI>(vtable[0])(&probe, &IID_IUnknown, nullptr), 0);
  for (int slot = 1; slot <= 2; ++slot) EXPECT_EQ(reinterpret_cast<Fn0>(vtable[slot])(&probe), slot);
  using FnCount = HRESULT (*)(void*, UINT*);
  EXPECT_EQ(reinterpret_cast<FnCount>(vtable[3])(&probe, nullptr), 3);
  using FnInvoke =
      HRESULT (*)(void*, DISPID, const IID*, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*);
  EXPECT_EQ(
      reinterpret_cast<FnInvoke>(vtable[6])(&probe, 0, &GUID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr),
      6);
}

TEST(Abi, StructureLayout) {
  EXPECT_EQ(sizeof(GUID), 16u);
  EXPECT_EQ(offsetof(GUID, Data4), 8u);
  EXPECT_EQ(sizeof(VARIANT), 24u);
  EXPECT_EQ(offsetof(VARIANT, dblVal), 8u);
  EXPECT_EQ(sizeof(DISPPARAMS), 24u);
  EXPECT_EQ(offsetof(DISPPARAMS, cArgs), 16u);
  EXPECT_EQ(offsetof(EXCEPINFO, bstrSource), 8u);
  EXPECT_EQ(offsetof(EXCEPINFO, scode), 56u);
  EXPECT_EQ(sizeof(TYPEATTR), 96u);
  EXPECT_EQ(offsetof(TYPEATTR, cFuncs), 48u);
  EXPECT_EQ(sizeof(FUNCDESC), 88u);
  EXPECT_EQ(offsetof(TLIBATTR, wMajorVerNum), 24u);
}

}  // namespace
