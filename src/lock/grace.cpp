#include "lock/grace.h"

namespace lock {

bool Grace::Motion(uint64_t nowMs, int32_t x, int32_t y) {
  if (!Running(nowMs)) return false;
  // The first position is where the pointer is, not a movement (as in the saver).
  if (!seen_) {
    seen_ = true, x_ = x, y_ = y;
    return false;
  }
  return x != x_ && y != y_;
}

}  // namespace lock
