#pragma once
// Paces a loop that presents once per pass to the display's refresh: each pass is due one
// period after the last, and a pass that comes late starts the count afresh instead of
// hurrying to catch up.
//
// The wait can also be deferred: Defer notes when the next frame is due without sleeping, and
// the loop's own pause (or, failing that, the next frame before it is shown) sleeps until then
// through TakeWait. A pass that pauses anyway then sleeps once instead of twice.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/api/frame_report.h"

namespace toolkit {

class FramePacer {
 public:
  // The animations advance one step a frame, so frames come at one rate whatever the display:
  // on a faster one each frame is shown for two or three of its refreshes, and a slower one
  // sets the rate itself.
  static constexpr double kFrameRate = 60.0;
  // hertz: the display's refresh rate, 0 where it says none.
  void SetRefreshRate(double hertz) {
    if (hertz > 1) periodMs_ = 1000.0 / std::min(hertz, kFrameRate);
    plat::ReportPacing(hertz, 1000.0 / periodMs_);
  }
  double PeriodMs() const { return periodMs_; }
  // Milliseconds to sleep before this pass's frame is due, at counter value now of a counter
  // that runs at ticksPerSecond.
  uint32_t Wait(uint64_t now, uint64_t ticksPerSecond) {
    return MsUntil(Due(now, ticksPerSecond), now, ticksPerSecond);
  }
  // As Wait, but the sleep is left to TakeWait.
  void Defer(uint64_t now, uint64_t ticksPerSecond) { pendingUntil_ = Due(now, ticksPerSecond); }
  // Milliseconds still to sleep for the deferred wait, if any; it is then done with.
  uint32_t TakeWait(uint64_t now, uint64_t ticksPerSecond) {
    return MsUntil(TakeDue(), now, ticksPerSecond);
  }
  // The counter value the deferred wait runs until (0: none), for a caller that sleeps to a
  // finer count than milliseconds; it is then done with.
  uint64_t TakeDue() { return std::exchange(pendingUntil_, 0); }

 private:
  // The counter value at which this pass may go on; the next is due one period after it.
  uint64_t Due(uint64_t now, uint64_t ticksPerSecond) {
    const auto period =
        static_cast<uint64_t>(periodMs_ * static_cast<double>(ticksPerSecond) / 1000.0);
    if (next_ == 0 || now > next_ + period) next_ = now;
    const uint64_t due = std::max(now, next_);
    next_ += period;
    return due;
  }
  static uint32_t MsUntil(uint64_t due, uint64_t now, uint64_t ticksPerSecond) {
    return now < due ? static_cast<uint32_t>((due - now) * 1000 / ticksPerSecond) : 0;
  }

  double periodMs_ = 1000.0 / 60.0;  // when the display does not say
  uint64_t next_ = 0;                // counter value at which the next frame is due
  uint64_t pendingUntil_ = 0;        // the deferred wait's end; 0: none
};

}  // namespace toolkit
