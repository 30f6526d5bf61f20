// The host's progress sink, with the platform's COM binary layout: the three IUnknown slots, then
// slot 3 UpdateProgress(double* percentComplete) -> HRESULT. The driver calls it on the thread that
// runs Convert and ignores its result.
#pragma once

#include "platform/com/unknown.h"

class ICallback : public IUnknown {
 public:
  virtual HRESULT UpdateProgress(double* percentComplete) = 0;
};
