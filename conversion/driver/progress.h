// The progress of one conversion: the fraction of source images converted, reported to the host's
// callback at most once per 33 ms of tick time, and the final 100.0 report. The tick source is
// injectable so that the throttle can be tested without waiting.
#pragma once

#include <cstdint>
#include <functional>

#include "conversion/driver/callback.h"

namespace veld::conversion {

class Progress {
 public:
  using TickSource = std::function<uint32_t()>;

  // Ticks come from the current Env unless a source is given.
  explicit Progress(TickSource ticks = {});

  void SetCallback(ICallback* callback) { callback_ = callback; }
  void SetTickSource(TickSource ticks);

  // Starts a conversion of `total` images: no image done, the report clock set to now.
  void Start(uint32_t total);
  // One more image done: recomputes the fraction and reports it when more than 33 ms have passed
  // since the last report (an unsigned tick difference, so wrap-around is harmless).
  void Step();
  // Reports 100.0, unthrottled.
  void Finish();

  uint32_t totalImages() const { return totalImages_; }
  uint32_t processedImages() const { return processedImages_; }
  double percentComplete() const { return percentComplete_; }

 private:
  void Report();

  TickSource ticks_;
  ICallback* callback_ = nullptr;
  uint32_t totalImages_ = 0;
  uint32_t processedImages_ = 0;
  uint32_t lastReportTick_ = 0;
  uint32_t lastTick_ = 0;
  double percentComplete_ = 0.0;
};

}  // namespace veld::conversion
