// The progress step and its 33 ms throttle.
#include "conversion/driver/progress.h"

#include "platform/env.h"

namespace veld::conversion {

namespace {
constexpr uint32_t kReportIntervalMs = 33;
}

Progress::Progress(TickSource ticks) { SetTickSource(std::move(ticks)); }

void Progress::SetTickSource(TickSource ticks) {
  ticks_ = ticks ? std::move(ticks) : TickSource([] { return platform::Env::current()->tickCount(); });
}

void Progress::Start(uint32_t total) {
  totalImages_ = total;
  processedImages_ = 0;
  lastReportTick_ = ticks_();
  lastTick_ = 0;
  percentComplete_ = 0.0;
}

void Progress::Step() {
  ++processedImages_;
  // The source is read-only, so the count cannot be exceeded; a zero total is still never divided by.
  percentComplete_ = totalImages_ == 0 ? 1.0 : double(processedImages_) / double(totalImages_);
  const uint32_t now = ticks_();
  lastTick_ = now;
  if (uint32_t(now - lastReportTick_) > kReportIntervalMs) {
    lastReportTick_ = now;
    Report();
  }
}

void Progress::Finish() {
  percentComplete_ = 100.0;
  Report();
}

void Progress::Report() {
  if (callback_ != nullptr) callback_->UpdateProgress(&percentComplete_);
}

}  // namespace veld::conversion
