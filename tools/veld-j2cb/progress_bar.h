// The progress bar of veld-j2cb convert: a callback that redraws one line on standard error when
// it is a terminal, and stays silent otherwise.
#pragma once

#include <cstdio>

#include "conversion/driver/callback.h"

namespace veld::j2cb {

class ProgressBar final : public ICallback {
 public:
  // Draws only when `stream` is a terminal.
  explicit ProgressBar(std::FILE* stream);
  ~ProgressBar();

  HRESULT QueryInterface(REFIID, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // A fraction from 0 to 1 while images are converted, then 100.0 when everything is done.
  HRESULT UpdateProgress(double* percentComplete) override;

 private:
  std::FILE* stream_;
  bool drawing_;
  bool drawn_ = false;
};

}  // namespace veld::j2cb
