#pragma once
// The grace period of `velmora --lock --grace SECONDS`: for that long after the session is
// locked, any input that would end the full-screen saver unlocks without a password (a key, a
// mouse button, or a pointer movement that changes both coordinates from the first position
// seen), so that a saver that locks a little later can be left as the saver is.
//
// It is timed on a clock that runs on while the machine sleeps: a lid shut in the grace period
// and opened hours later finds the period long over. A second `velmora --lock` ends it at once
// (End), as the lock before the machine sleeps must not keep it.
#include <cstdint>
#include <functional>
#include <utility>

namespace lock {

// Milliseconds on some clock; only differences are read.
using ClockMs = std::function<uint64_t()>;
// The clock the locker's grace is timed on: the boot clock, which counts the time suspended.
uint64_t SuspendClockMs();

class Grace {
 public:
  // seconds: the period (0: none); it starts when Started is called (the session locked).
  Grace(uint32_t seconds, ClockMs clock)
      : ms_(uint64_t{seconds} * 1000), clock_(std::move(clock)) {}
  void Started() { start_ = clock_(), started_ = true; }
  // No grace from now on, also if the session is locked only later.
  void End() { ended_ = true; }
  // Whether the period runs now.
  bool Running() const { return started_ && !ended_ && ms_ > 0 && clock_() - start_ < ms_; }
  // Whether this input ends the lock now.
  bool Key() const { return Running(); }
  bool Button() const { return Running(); }
  bool Motion(int32_t x, int32_t y);

 private:
  uint64_t ms_;
  ClockMs clock_;
  uint64_t start_ = 0;
  bool started_ = false;
  bool ended_ = false;
  bool seen_ = false;
  int32_t x_ = 0, y_ = 0;
};

}  // namespace lock
