#pragma once
// Whether the screens the saver shows on are all off (the display's power saving), and the wait
// that replaces the frame loop's frames while they are: nothing is drawn for screens nobody
// sees, input still ends the saver, and the animation goes on where it was when one comes on.
#include <cstdint>
#include <functional>
#include <utility>

namespace toolkit {

class ScreenPower {
 public:
  // allOff asks the display (a round trip: asked at most once every kAskMs); nowMs is a
  // monotonic clock. Without allOff the screens are taken as on.
  ScreenPower(std::function<bool()> allOff, std::function<uint64_t()> nowMs)
      : ask_(std::move(allOff)), now_(std::move(nowMs)) {}

  static constexpr uint64_t kAskMs = 1000;
  static constexpr int32_t kStepMs = 250;

  bool AllOff() {
    if (!ask_) return false;
    const uint64_t now = now_();
    if (!asked_ || now - askedAt_ >= kAskMs) {
      off_ = ask_();
      asked_ = true, askedAt_ = now;
    }
    return off_;
  }
  // While every screen is off, waits for input a step at a time (waitInput(ms) is true once some
  // came) until it comes or a screen is on again.
  template <typename WaitInput>
  void HoldWhileOff(WaitInput&& waitInput) {
    while (AllOff()) {
      if (waitInput(kStepMs)) return;
    }
  }

 private:
  std::function<bool()> ask_;
  std::function<uint64_t()> now_;
  bool asked_ = false, off_ = false;
  uint64_t askedAt_ = 0;
};

}  // namespace toolkit
