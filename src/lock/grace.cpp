#include "lock/grace.h"

#include "platform/linux/clock.h"

namespace lock {

uint64_t SuspendClockMs() {
  return lnx::BoottimeNs() / 1000000u;
}

bool Grace::Motion(int32_t x, int32_t y) {
  if (!Running()) return false;
  // The first position is where the pointer is, not a movement (as in the saver).
  if (!seen_) {
    seen_ = true, x_ = x, y_ = y;
    return false;
  }
  return x != x_ && y != y_;
}

}  // namespace lock
