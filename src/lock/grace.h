#pragma once
// The grace period of `velmora --lock --grace SECONDS`: for that long after the session is
// locked, any input that would end the full-screen saver unlocks without a password (a key, a
// mouse button, or a pointer movement that changes both coordinates from the first position
// seen), so that a saver that locks a little later can be left as the saver is.
#include <cstdint>

namespace lock {

class Grace {
 public:
  // seconds: the period (0: none); it starts when Started is called (the session locked).
  explicit Grace(uint32_t seconds) : ms_(uint64_t{seconds} * 1000) {}
  void Started(uint64_t nowMs) { start_ = nowMs, started_ = true; }
  // Whether the period runs at nowMs.
  bool Running(uint64_t nowMs) const { return started_ && ms_ > 0 && nowMs - start_ < ms_; }
  // Whether this input ends the lock now.
  bool Key(uint64_t nowMs) const { return Running(nowMs); }
  bool Button(uint64_t nowMs) const { return Running(nowMs); }
  bool Motion(uint64_t nowMs, int32_t x, int32_t y);

 private:
  uint64_t ms_;
  uint64_t start_ = 0;
  bool started_ = false;
  bool seen_ = false;
  int32_t x_ = 0, y_ = 0;
};

}  // namespace lock
