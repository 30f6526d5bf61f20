// Test doubles on the host side: a sink that records the progress values it is given, and an
// object that supports no interface but IUnknown.
#pragma once

#include <vector>

#include "test_library.h"

namespace veld::com::test {

class RecordingSink final : public ITestSink {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_ITestSink) return E_NOINTERFACE;
    *ppv = static_cast<ITestSink*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Notify(DOUBLE* value) override {
    values.push_back(*value);
    addresses.push_back(value);
    return S_OK;
  }
  ULONG refs = 1;
  std::vector<double> values;
  std::vector<const double*> addresses;
};

class PlainUnknown final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

}  // namespace veld::com::test
