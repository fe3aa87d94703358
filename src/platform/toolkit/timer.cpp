#include <algorithm>
#include <vector>

#include "platform/toolkit/form.h"

namespace vbt {
namespace {
// Every timer that exists, in the order they were made: the message loop runs the due ones
// whichever form owns them, as the system's timer queue serves the whole program. Each timer
// keeps its own interval, state and due time.
std::vector<Timer*>& Timers() {
  static std::vector<Timer*> all;
  return all;
}
}  // namespace

Timer::Timer() {
  Timers().push_back(this);
}
Timer::~Timer() {
  std::erase(Timers(), this);
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  if (on) due_ = plat::Current().NowMs() + static_cast<uint64_t>(std::max(Interval, 1));
}

int32_t Timer::RunDue() {
  int64_t next = -1;
  const uint64_t now = plat::Current().NowMs();
  // Copy: a handler may run a whole loop and enable or disable timers.
  const std::vector<Timer*> snapshot = Timers();
  for (Timer* t : snapshot) {
    if (!t->enabled_ || t->Interval <= 0) continue;
    if (t->due_ <= now) {
      t->due_ = now + static_cast<uint64_t>(t->Interval);
      t->Timer_Event();
    }
  }
  const uint64_t after = plat::Current().NowMs();
  for (Timer* t : Timers()) {
    if (!t->enabled_ || t->Interval <= 0) continue;
    const int64_t wait = t->due_ > after ? static_cast<int64_t>(t->due_ - after) : 0;
    next = next < 0 ? wait : std::min(next, wait);
  }
  return static_cast<int32_t>(next);
}

}  // namespace vbt
