#pragma once
// Paces a loop that presents once per pass to the display's refresh: each pass is due one
// period after the last, and a pass that comes late starts the count afresh instead of
// hurrying to catch up.
#include <cstdint>

namespace toolkit {

class FramePacer {
 public:
  void SetRefreshRate(double hertz) {
    if (hertz > 1) periodMs_ = 1000.0 / hertz;
  }
  double PeriodMs() const { return periodMs_; }
  // Milliseconds to sleep before this pass's frame is due, at counter value now of a counter
  // that runs at ticksPerSecond.
  uint32_t Wait(uint64_t now, uint64_t ticksPerSecond) {
    const auto period =
        static_cast<uint64_t>(periodMs_ * static_cast<double>(ticksPerSecond) / 1000.0);
    if (next_ == 0 || now > next_ + period) next_ = now;
    const uint32_t ms =
        now < next_ ? static_cast<uint32_t>((next_ - now) * 1000 / ticksPerSecond) : 0;
    next_ += period;
    return ms;
  }

 private:
  double periodMs_ = 1000.0 / 60.0;  // when the display does not say
  uint64_t next_ = 0;                // counter value at which the next frame is due
};

}  // namespace toolkit
