// A progress callback for tests that keeps every value it is given.
#pragma once

#include <vector>

#include "conversion/driver/callback.h"

namespace veld::conversion::testing {

class RecordingCallback final : public ICallback {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT UpdateProgress(double* percentComplete) override {
    values.push_back(*percentComplete);
    return S_OK;
  }
  std::vector<double> values;
};

}  // namespace veld::conversion::testing
