#pragma once
// What every backend's presentation shares: frames paced to the display's refresh (the wait
// deferred to the loop's next pause, see pacer.h), and the changed rectangles gathered into
// bands of rows, what one request each sends (their union is plat::Union).
//
// A backend gives it its clock: a counter, its rate, and a sleep until a count.
#include <cstdint>
#include <vector>

#include "platform/api/types.h"
#include "platform/toolkit/pacer.h"

namespace toolkit {

class Presenter {
 public:
  class Clock {
   public:
    virtual uint64_t Now() = 0;
    virtual uint64_t PerSecond() = 0;
    // Returns at counter value `until` or soon after; at once when that has passed.
    virtual void SleepUntil(uint64_t until) = 0;

   protected:
    ~Clock() = default;
  };

  explicit Presenter(Clock& clock) : clock_(clock) {}
  void SetRefreshRate(double hertz) { pacer_.SetRefreshRate(hertz); }

  // Shows a frame with send(). Paced, it first sleeps until the frame is due, and afterwards
  // notes when the next one is, leaving that wait to the loop's next Sleep (or to the next
  // frame if none comes first): a pass that pauses anyway sleeps once instead of twice, and
  // draws just before its frame is shown.
  template <typename Send>
  void Present(bool pace, Send&& send) {
    if (pace) AwaitFrame();
    send();
    if (pace) pacer_.Defer(clock_.Now(), clock_.PerSecond());
  }
  // The loop's pause of ms milliseconds, with a frame's wait still pending slept in it.
  void Sleep(uint32_t ms);

  // These clipped to a w x h image and gathered into bands of kBand rows: thin rectangles (a
  // row's span each) that fall in one band become one. `out` is cleared first.
  static constexpr int32_t kBand = 32;
  static void Bands(const std::vector<plat::Rect>& rects, int32_t w, int32_t h,
                    std::vector<plat::Rect>& out);

 private:
  void AwaitFrame();

  Clock& clock_;
  FramePacer pacer_;
};

}  // namespace toolkit
